/*
 * Starts the engine's process-wide services in one fixed order and fills the tables that let lower
 * layers call higher ones. The tables are connected before anything else, then the configuration
 * is installed, and the services start from that installed copy. When a service throws, the
 * configuration is removed again and the error goes on to the caller, so a later attempt can begin
 * anew. The tone renderer comes last and leaves its version behind as text.
 */
#include "api/engine_startup.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "color/routines/routine_table.h"
#include "color/services.h"
#include "develop/negative_preparation.h"
#include "develop/render_builders.h"
#include "foundation/host/config.h"
#include "foundation/host/fingerprint_cache.h"
#include "foundation/platform/folders.h"
#include "foundation/scratch/scratch.h"
#include "foundation/threads/task_queues.h"
#include "geometry/aberration/auto_ca_encoding.h"
#include "geometry/aberration/auto_ca_warp.h"
#include "geometry/lens/lens_profile_defaults.h"
#include "geometry/lens/lens_profile_manager.h"
#include "geometry/lens/setup_lookups.h"
#include "geometry/warp/rectilinear_warp_opcode.h"
#include "ingest/jpeg/raw_previews.h"
#include "kernels/kernel_setup.h"
#include "metadata/records/exif.h"
#include "metadata/xmp/namespaces.h"
#include "metadata/xmp/wrapper.h"
#include "negative/tiff/engine_shared.h"
#include "raw/cache/raw_cache.h"
#include "raw/camera_data/camera_body.h"
#include "raw/camera_data/camera_models.h"
#include "raw/camera_data/fujifilm_bodies.h"
#include "raw/camera_data/green_split_table.h"
#include "raw/maker_notes/maker_notes.h"
#include "settings/adjust/process_version.h"
#include "settings/defaults/default_manager.h"
#include "stages/automatic/ai/renderer.h"
#include "stages/automatic/ai/tone_network.h"
#include "stages/demosaic/log_gamma.h"
#include "stages/lens/auto_lateral_ca.h"
#include "stages/noise/noise_table.h"

namespace {

// Packed: the major number is in the upper 16 bits, the minor in the lower 16.
int32_t gToneRendererVersion = 0;
std::string gToneRendererVersionText;

/// The trained auto tone: its version, and the network that every renderer shares.
void StartToneRenderer() {
  gToneRendererVersion = photo_ai::CreatePhotoAI()->GetVersion();
  char text[16];
  // 0x0001000C gives "1.12" and 0x00010005 gives "1.05". Two 16-bit halves need at most 12
  // characters, as in "-32768.65535", so the text is never cut short.
  std::snprintf(text, sizeof text, "%d.%02d", gToneRendererVersion >> 16, gToneRendererVersion & 0xFFFF);
  gToneRendererVersionText = text;
  photo_ai::CreatePhotoAINetwork();
}

void StartMetadataToolkit(const zv_config& config) {
  std::vector<dng_xmp_namespace> namespaces;
  namespaces.reserve(config.fExtraNamespaces.size());
  for (const auto& [uri, prefix] : config.fExtraNamespaces) namespaces.push_back({uri, prefix});
  dng_xmp_wrapper::Initialization(namespaces, config.fFullName);
}

/// Each service may rely on those before it. Constant objects, such as colour spaces and tables, are not among them:
/// whichever thread needs one first makes it safely, and start-up does not pay for the rest.
void StartServices(const zv_config& config) {
  plinth::InitQueues();
  InstallFileSystem();
  SetupKernelSuite(config.fUseVectorKernels, config.fKernelLevel);
  StartMetadataToolkit(config);
  InitHuxEngine();
  SetupHuxRoutineTable(config.fUseVectorKernels);
  zv_fingerprint_cache::Initialize();
  zv_scratch::Start();
  if (config.fUseRawCache) zv_raw_cache::Initialize();
  CheckProcessVersionTable();
  CreateDefaultManager();
  // A start-up that failed after these may be repeated.
  if (!zv_lens_profile_manager::IsInitialized()) zv_lens_profile_manager::Initialize();
  if (!zv_lens_profile_default_manager::IsInitialized()) zv_lens_profile_default_manager::Initialize();
  // Curves that the transfer-function ids know by their instance are made here, before any render asks.
  zv_function_log_encode_auto_ca::Get();
  zv_encode_log_gamma_cfa_fuji::Get();
  zv_decode_log_gamma_cfa_fuji::Get();
  StartToneRenderer();
}

}  // namespace

void ConnectEngineLayers() {
  static std::once_flag connected;
  // Threads that arrive together wait here until the tables are full. If an installer throws, the
  // flag stays unset and the next call runs the whole list again.
  std::call_once(connected, [] {
    InstallRenderBuilders(DevelopRenderBuilders());
    InstallParamsResolvers(DevelopParamsResolvers());
    InstallLensProfileLookups(DatabaseLensProfileLookups());
    InstallAutoLateralCAMeasure(MakeAutoLateralCAWarp);
    InstallEngineWarpRectilinear(ReadEngineWarpRectilinear);
    InstallPreviewDecoder(JPEGPreviewDecoder());
    InstallCameraCodeAssigner(AssignCameraCode);
    InstallMakerNoteParser(ParseMakerNoteTag);
    InstallGreenSplitSource(CameraGreenSplitParams);
    InstallFujiSensorSource(FujiSensorOfModel);
    InstallSensorFlawsSource(CameraSensorFlaws);
    InstallSensorDensitySource(CameraSensorDensity);
    InstallMeasuredNoiseSource(CameraMeasuredNoise);
  });
}

void InitializeEngine(const zv_config* config) {
  ConnectEngineLayers();
  // The conditional makes a temporary that is gone after this statement, so the services are given
  // the reference returned by the installation, not the caller's object.
  const zv_config& installed = InstallEngineConfig(config ? *config : zv_config());
  try {
    StartServices(installed);
  } catch (...) {
    // Services already started are not stopped here; only the configuration is withdrawn. That is
    // why the lens managers ask whether they are initialized before starting.
    RemoveEngineConfig();
    throw;
  }
}

// Refers to the global itself, so a reference taken before the start shows the version afterwards.
// Nothing locks it: read it when the start has finished.
const std::string& ToneRendererVersionText() { return gToneRendererVersionText; }
