/*
 * Holds the fixed table of crop shapes and hands it out as a span. Shapes are referred to by their
 * position in the table, so the order of the entries is part of the data.
 */
#include "edit/crop/aspect_ratios.h"

namespace Kiravo {

// The table is static, so the span stays valid for the whole run. kFreeAspectRatio and
// kOriginalAspectRatio fix the first two places, and a new shape belongs at the end, since an
// insertion would make kept positions point to other shapes. Width over height gives the number
// that CropData::SetAspectRatio takes: 1024 by 512 is 2, and 4 by 6 is about 0.67.
std::span<const AspectRatio> AspectRatios() {
  static constexpr AspectRatio kRatios[] = {
      {"Free", "FREE_BUTTON_LABEL", -1, 1},
      {"Original", "ORIGINAL_CROP_RATIO_LABEL", 1, 1},
      {"1x1", "1x1_CROP_RATIO_LABEL", 1, 1},
      {"FBProfile", "FB_PROFILE_CROP_RATIO_LABEL", 1, 1},
      {"FBProfileCover", "FB_PROFILE_COVER_CROP_RATIO_LABEL", 851, 315},
      {"FBPageCover", "FB_PAGE_COVER_CROP_RATIO_LABEL", 821, 363},
      {"FBEventCover", "FB_EVENT_COVER_CROP_RATIO_LABEL", 16, 9},
      {"FacebookAd", "FACEBOOK_AD_CROP_RATIO_LABEL", 1.91, 1},
      {"Instagram", "INSTAGRAM_CROP_RATIO_LABEL", 1, 1},
      {"TwitterPost", "TWITTER_POST_CROP_RATIO_LABEL", 1024, 512},
      {"TwitterHeader", "TWITTER_HEADER_CROP_RATIO_LABEL", 1500, 500},
      {"Medium", "MEDIUM_CROP_RATIO_LABEL", 1400, 1120},
      {"LinkedIn", "LINKEDIN_BACKGROUND_CROP_RATIO_LABEL", 974, 300},
      {"ETSY", "ETSY_COVER_CROP_RATIO_LABEL", 3360, 840},
      {"Pininterest", "PINTEREST_CROP_RATIO_LABEL", 2, 3},
      {"YoutubeThumbnail", "YOUTUBE_THUMBNAIL_CROP_RATIO_LABEL", 16, 9},
      {"YoutubeChannelArt", "YOUTUBE_CHANNEL_ART_CROP_RATIO_LABEL", 16, 9},
      {"Kindle", "KINDLE_CROP_RATIO_LABEL", 1, 1.6},
      {"6x4", "6x4_CROP_RATIO_LABEL", 6, 4},
      {"4x6", "4x6_CROP_RATIO_LABEL", 4, 6},
      {"7x5", "7x5_CROP_RATIO_LABEL", 7, 5},
      {"5x7", "5x7_CROP_RATIO_LABEL", 5, 7},
      {"4x3", "4x3_CROP_RATIO_LABEL", 4, 3},
      {"3x4", "3x4_CROP_RATIO_LABEL", 3, 4},
      {"10x8", "10x8_CROP_RATIO_LABEL", 10, 8},
      {"8x10", "8x10_CROP_RATIO_LABEL", 8, 10},
      {"16x9", "16x9_CROP_RATIO_LABEL", 16, 9},
      {"3x1", "3x1_CROP_RATIO_LABEL", 3, 1},
      {"1x2", "1x2_CROP_RATIO_LABEL", 1, 2},
      {"5x3", "5x3_CROP_RATIO_LABEL", 5, 3},
      {"3x5", "3x5_CROP_RATIO_LABEL", 3, 5},
  };
  return kRatios;
}

}  // namespace Kiravo
