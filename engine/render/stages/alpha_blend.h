#pragma once

class dng_image;
class zv_pipe;

/// A source: gives `a` where the first plane of `blend` is 1 and `b` where it is 0, in the planes that both have.
/// The images must outlive the pipe's runs.
void AppendStage_AlphaBlendVar(zv_pipe& pipe, const dng_image& a, const dng_image& b, const dng_image& blend);
