/*
 * Converts tiles between colour models with an ICC transform. The append functions reduce spaces
 * and embedded profiles to two profile sides, get a transform for them and hand it to one stage
 * class. The stage's four process methods all lead to Convert, which describes the source and
 * destination planes to the colour engine and then moves the transparency plane if its position
 * changes. MapColor sends a single colour through the same transform without a pipe.
 */
#include "render/stages/icc_conversion.h"

#include "color/shared_engine.h"
#include "render/pipe/pipe.h"
#include "render/stages/icc_transforms.h"

namespace {

/// The colour engine has Lab and CMYK as integers only.
bool HasFloatLayout(zv_color_model model) { return model != zv_color_model::kLab && model != zv_color_model::kCMYK; }

class zv_stage_hux final : public zv_pipe_stage {
 public:
  // Working in place needs enough planes for the result: CMYK to RGB goes from four to three and
  // fits, while RGB to CMYK needs a separate destination. Float is offered only when both models
  // have a float layout.
  zv_stage_hux(zv_color_model src, zv_color_model dst, HuxTransformRef transform, const zv_icc_options& options)
      : zv_pipe_stage({.fPlanes = ChannelsOfModel(dst) + options.fExtraPlane,
                       .fSupports16 = Samples16::kUnsigned,
                       .fSupports32 = HasFloatLayout(src) && HasFloatLayout(dst),
                       .fInPlace = ChannelsOfModel(src) >= ChannelsOfModel(dst)}),
        fSrc(src),
        fDst(dst),
        fTransform(std::move(transform)),
        fOptions(options) {}

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    Convert(buffer, buffer, area);
  }
  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    Convert(buffer, buffer, area);
  }
  void Process16(zv_pipe_worker&, zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst) override {
    Convert(src, dst, dst.Area());
  }
  void Process32(zv_pipe_worker&, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst) override {
    Convert(src, dst, dst.Area());
  }

  // Converts the colour as a tile of one pixel. Each component is stored both as a float and as a
  // 16-bit level, and each side then uses the form its model allows, so RGB to CMYK reads floats
  // and writes levels. The colour may have four components at most. The inversion options play no
  // part here: CMYK components are amounts of ink, where 1.0 becomes level 65535.
  dng_vector MapColor(const dng_vector& color) const {
    constexpr uint32_t kMaxChannels = 4;
    const dng_rect pixel(0, 0, 1, 1);
    struct Samples {
      float reals[kMaxChannels];
      uint16_t levels[kMaxChannels];
    } in{}, out{};
    const auto describe = [&](Samples& samples, zv_color_model model) {
      const bool isFloat = HasFloatLayout(model);
      const dng_pixel_buffer buffer(pixel, 0, kMaxChannels, isFloat ? PixelType::kFloat : PixelType::kUint16,
                                    PlanarConfiguration::kPlanar,
                                    isFloat ? static_cast<void*>(samples.reals) : samples.levels);
      return DescribePipeBuffer(buffer, pixel, model);
    };

    for (uint32_t i = 0; i < color.Count(); ++i) {
      in.reals[i] = static_cast<float>(color[i]);
      in.levels[i] = RoundTo<uint16_t>(color[i] * UINT16_MAX);
    }
    ConvertTile(fTransform, describe(in, fSrc), describe(out, fDst), pixel);
    dng_vector result(ChannelsOfModel(fDst));
    for (uint32_t i = 0; i < result.Count(); ++i)
      result[i] = HasFloatLayout(fDst) ? out.reals[i] : out.levels[i] / double{UINT16_MAX};
    return result;
  }

 private:
  void Convert(const zv_pipe_buffer& src, zv_pipe_buffer& dst, const dng_rect& area) const {
    // An identity transform can be skipped only if both sides have the same polarity; otherwise
    // the samples still have to be inverted.
    if (fTransform->IsIdentity() && fOptions.fSrcInverted == fOptions.fDstInverted) return;
    ConvertTile(fTransform, DescribePipeBuffer(src, area, fSrc, fOptions.fSrcInverted),
                DescribePipeBuffer(dst, area, fDst, fOptions.fDstInverted), area);

    const uint32_t from = ChannelsOfModel(fSrc), to = ChannelsOfModel(fDst);
    // Transparency sits right behind the colour planes, so it moves when their number changes:
    // from plane 4 to plane 3 for CMYK to RGB. In place this has to follow the conversion, since
    // for fewer planes the copy lands behind the new colours. With equal numbers it is already
    // where it belongs.
    if (fOptions.fExtraPlane && from != to) dst.CopyArea(src, area, from, to, 1);
  }

  zv_color_model fSrc;
  zv_color_model fDst;
  HuxTransformRef fTransform;
  zv_icc_options fOptions;
};

}  // namespace

void AppendProfileToProfileStage(zv_pipe& pipe, const zv_profile_side& src, const zv_profile_side& dst,
                                 const zv_icc_options& options) {
  // The transform is obtained before the stage is appended, so a failure here leaves the pipe as
  // it was.
  pipe.Append<zv_stage_hux>(src.fModel, dst.fModel, FindOrMakeTransform(src, dst, options), options);
}

void AppendSpaceToSpaceStage(zv_pipe& pipe, const zv_output_color_space& src, const zv_output_color_space& dst,
                             const zv_icc_options& options) {
  AppendProfileToProfileStage(pipe, SideOfSpace(src), SideOfSpace(dst), options);
}

void AppendProfileToSpaceStage(zv_pipe& pipe, zv_color_model model, std::span<const uint8_t> profile,
                               const dng_color_space& dst, const zv_icc_options& options) {
  const zv_color_model dstModel = dst.IsMonochrome() ? zv_color_model::kGray : zv_color_model::kRGB;
  // Neither side is given a code, so the transform for an embedded profile is not kept for later
  // pipes.
  AppendProfileToProfileStage(pipe, {model, profile}, {dstModel, RequiredProfileOf(dst)}, options);
}

dng_vector MapColorThroughStage(const zv_pipe_stage& stage, const dng_vector& color) {
  const auto* conversion = dynamic_cast<const zv_stage_hux*>(&stage);
  return conversion ? conversion->MapColor(color) : color;
}
