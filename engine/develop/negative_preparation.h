#pragma once

#include "negative/params_resolvers.h"

/// The white and the automatic values as the automatic stages resolve them, for InstallParamsResolvers.
zv_params_resolvers DevelopParamsResolvers();
