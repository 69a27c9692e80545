#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "foundation/core/fingerprint.h"
#include "foundation/math/table_1d.h"
#include "render/pipe/stage.h"

class dng_1d_function;

enum class TableRange {
  kUnit,
  /// For floats only: above 1 the curve goes on with slope 1, and below 0 it is mirrored through its first point.
  kOverRange,
};

// The function is sampled at once, and need not outlive the call.

/// These append nothing for a function that calls itself the identity.
void AppendStage_1dFunction(zv_pipe& pipe, const dng_1d_function& function, uint32_t planes,
                            TableRange range = TableRange::kUnit);
void AppendStage_InverseFunction(zv_pipe& pipe, const dng_1d_function& function, uint32_t planes,
                                 TableRange range = TableRange::kUnit);

/// Of a table sampled before, which the stage shares.
void AppendStage_1dTable(zv_pipe& pipe, std::shared_ptr<const dng_1d_table> table, uint32_t planes,
                         TableRange range = TableRange::kUnit);

/// Maps one plane and passes the others.
void AppendStage_1dTablePlane(zv_pipe& pipe, const dng_1d_function& function, uint32_t planes, uint32_t plane,
                              TableRange range = TableRange::kUnit);

/// Maps every plane through 16-bit levels, by unsigned level: for 16-bit pipes only.
void AppendStage_Levels16(zv_pipe& pipe, std::shared_ptr<const std::vector<uint16_t>> levels, uint32_t planes);

/// The 16-bit levels by unsigned level that the stage of `AppendStage_1dFunction` maps 16-bit samples through.
std::shared_ptr<const std::vector<uint16_t>> FunctionLevels16(const dng_1d_function& function);

/// The curve sampled as `dng_1d_table(curve)` samples it, once for each key among the recent ones: pipes are built
/// afresh for every move of a slider, mostly with the curves of the move before. The key stands for all that decides
/// the curve, its kind included.
std::shared_ptr<const dng_1d_table> RecentTable(const dng_fingerprint& key, const dng_1d_function& curve);

/// `dng_1d_table::Interpolate` of every sample, in place and much faster than one by one.
void InterpolateRow(const dng_1d_table& table, std::span<float> samples);

/// A sink that can map 16-bit levels through a curve as it writes them, which spares the curve's stage a pass over
/// every tile.
class zv_curve_sink {
 public:
  /// Whether the sink takes on the curve of these levels, by unsigned level, for all its planes. Null hands back the
  /// curve that it took before, for a pipe that ends otherwise.
  virtual bool TakeCurve(std::shared_ptr<const std::vector<uint16_t>> levels) = 0;

 protected:
  ~zv_curve_sink() = default;
};

/// Maps each sample through a curve. Stages that apply a curve in another way derive from it for its tables.
class zv_stage_1d_table : public zv_pipe_stage {
 public:
  zv_stage_1d_table(const dng_1d_function& function, uint32_t planes, TableRange range = TableRange::kUnit,
                    std::optional<uint32_t> onlyPlane = std::nullopt);
  zv_stage_1d_table(std::shared_ptr<const dng_1d_table> table, uint32_t planes, TableRange range = TableRange::kUnit,
                    std::optional<uint32_t> onlyPlane = std::nullopt);

  void Prepare(const zv_stage_setup& setup) override;
  void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area) override;
  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override;

  /// The 16-bit levels by unsigned level, if the stage does no more than map every plane through them; else null.
  std::shared_ptr<const std::vector<uint16_t>> PlainLevels16() const;

 protected:
  std::shared_ptr<const dng_1d_table> fTable;
  /// By unsigned level. Found or made when the stage is first prepared for 16-bit tiles.
  std::shared_ptr<const std::vector<uint16_t>> fTable16;

 private:
  uint32_t fFirstPlane;
  uint32_t fMappedPlanes;
  TableRange fRange;
};
