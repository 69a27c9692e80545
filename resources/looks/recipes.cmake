# The built-in looks. Each is written to a file of the given name, by which the list in
# engine/settings/styles/built_in_looks.cpp finds it; the comment has the name that is shown.
#
#   exposure                       stops
#   contrast highlights shadows whites blacks clarity dehaze vibrance saturation    -100..100
#   white TEMPERATURE TINT         -100..100, from the picture's own white
#   hues sats lums                 the colour mixer: red orange yellow green aqua blue purple magenta
#   grey                           black-and-white, with a mixer of the same eight bands
#   curve red green blue           points INPUT:OUTPUT, 0..255
#   inks BLACK MIDDLE WHITE        the colours R,G,B that three greys become, in the primaries of ProPhoto RGB
#   darkTint lightTint HUE AMOUNT  split toning; `balance` above 0 favours the light tint
#   vignette AMOUNT [MIDPOINT FEATHER ROUNDNESS]
#   grain                          0..100
#
# Skin lies in the orange band and partly in the red, foliage in yellow and green, sky in blue.

set(group Basic)

look(Original contrast 0)
# Vibrant
look(KvoVibrant contrast 14 highlights -15 shadows 15 vibrance 38 saturation 4 sats 0 -10 0 0 0 0 0 0)
# Autumn
look(Porter white 14 4 contrast 14 vibrance 8 darkTint 28 8 vignette -10
     hues 0 -8 -38 -62 0 -6 0 0  sats 8 4 12 -18 -25 -28 0 0  lums 0 0 -6 -10 0 -6 0 0)
# Spring
look(Venice exposure 0.25 white -3 3 contrast -6 shadows 22 vibrance 20 lightTint 335 7
     hues 0 0 22 18 0 -10 0 0  sats 0 -6 4 10 10 0 10 16  lums 0 4 10 14 6 8 0 0)
# Summer
look(Savin exposure 0.2 white 13 0 contrast 14 highlights -12 vibrance 24 lightTint 48 14
     hues 0 0 -6 -10 0 -6 0 0  sats 0 -10 8 0 12 14 0 0)
# Winter
look(Spillman exposure 0.2 white -16 0 contrast 10 whites 12 saturation -22 darkTint 218 10
     sats 6 12 -30 -40 0 -6 0 0  lums 0 6 0 0 8 10 0 0)
# Invert
look(KvoNegative red 0:255 255:0 green 0:255 255:0 blue 0:255 255:0)
# Bueno
look(Bueno contrast 24 highlights -20 shadows 14 clarity 14 vibrance 14 darkTint 205 10 lightTint 40 16 vignette -14)
# Pastel
look(TestPalestSummer exposure 0.4 contrast -28 highlights -20 shadows 30 vibrance 26 saturation -22
     curve 0:30 80:98 255:250 darkTint 200 8 lightTint 345 10  hues 0 0 10 25 0 -14 0 0)
# Haze
look(TestSunshine&Rain contrast -10 saturation -8 curve 0:48 96:116 255:246 darkTint 32 14 lightTint 46 22)
# Koi
look(Mason contrast 22 darkTint 204 11 lightTint 34 12 vignette -12
     hues 14 -6 -30 36 10 -16 0 0  sats 26 16 -24 -44 0 -10 -30 -20  lums 0 4 0 -14 -10 -14 0 0)
# Aquatic
look(Austell white -10 -3 contrast 10 vibrance 6 darkTint 206 16 lightTint 196 7
     hues 0 0 10 30 0 -12 0 0  sats 0 6 -24 -14 16 6 0 0)
# Silvered
look(Carson contrast 34 highlights -14 whites 14 clarity 28 saturation -58 darkTint 220 7 vignette -10)
# Misty
look(Murphy white -7 0 exposure 0.1 contrast -18 clarity -25 dehaze -12 saturation -24 curve 0:24 128:132 255:244
     darkTint 200 8)
# Dappled
look(Prospect contrast 26 shadows -12 whites 14 vibrance 10 darkTint 140 12 lightTint 50 26 balance 15
     vignette -24 40 75  lums 0 6 22 6 0 -10 0 0)
# Dream
look(Atlantic exposure 0.25 contrast -14 clarity -45 vibrance 16 curve 0:20 128:136 255:252
     darkTint 252 15 lightTint 320 8 vignette 12 40 90)
# Superpunch
look(Shelby contrast 40 highlights -30 shadows 24 blacks -16 clarity 42 vibrance 40 saturation 6 vignette -16
     sats 0 -18 0 0 0 0 0 0)
# Vivid
look(Moreland contrast 20 whites 10 blacks -8 saturation 32 sats 0 -16 0 0 0 0 0 0  lums 0 4 0 0 -8 -12 0 0)
# Glow
look(TestGlowMirror exposure 0.35 white 6 2 contrast 12 highlights 14 clarity -40 vibrance 14 lightTint 42 16)
# Contrastpunch
look(TestVintrel05 contrast 52 whites 10 blacks -14 clarity 16 saturation -8)
# B&W
look(Corona grey 4 8 4 -6 -10 -18 -4 0 contrast 22 whites 10 blacks -8 clarity 10)
# Carmine
look(TestRedux contrast 22 darkTint 350 5 vignette -16
     hues -10 -6 0 0 0 0 0 30  sats 34 -42 -100 -100 -100 -100 -90 0  lums -10 0 0 0 0 0 0 0)
# Memory
look(Willowbrook white 8 2 contrast -6 saturation -34 curve 0:30 64:70 192:196 255:238 darkTint 30 12 lightTint 46 20
     vignette -20 40 80 grain 18)

# The moods of colour film, in quiet doses.
set(group Charm)

# Charm1: warm and gently matte
look(F2 white 7 1 contrast 10 highlights -18 curve 0:16 56:56 192:198 255:250 lightTint 42 10
     hues 0 0 -12 10 0 -8 0 0  sats 0 -4 -10 -22 0 -12 0 0)
# Charm2: cool and clean
look(F3 exposure 0.15 white -8 2 contrast 16 shadows 12 darkTint 222 10  sats 6 6 -26 -26 0 -4 0 0)
# Charm3: teal shadows, amber light
look(F4 contrast 16 curve 0:10 64:60 255:252 darkTint 206 18 lightTint 40 22
     hues 0 0 -24 0 0 -14 0 0  sats 0 0 -10 -30 0 0 0 0)
# Charm4: deep greens, dark and still
look(F12 exposure -0.25 contrast 14 highlights -28 curve 0:18 60:54 180:182 255:238 darkTint 165 10 vignette -14
     hues 0 0 -14 36 0 -10 0 0  sats 0 0 -34 -42 -20 -36 -20 0  lums 0 6 0 -16 0 -8 0 0)
# Charm5: light and airy
look(L2 exposure 0.5 contrast -12 highlights -34 shadows 28 vibrance 8
     hues 0 0 -8 24 0 -8 0 0  sats 0 -4 -24 -34 -10 -16 0 0  lums 0 8 8 14 0 10 0 0)
# Charm6: peach
look(L3 exposure 0.25 white 8 9 contrast -6 curve 0:14 128:134 255:252 lightTint 20 18  sats 0 -8 -16 -26 0 -14 0 0)
# Charm7: golden hour
look(L4 white 17 3 contrast 14 highlights -22 shadows 12 vibrance 12 lightTint 44 22 vignette -10
     sats 0 -14 0 -10 0 0 0 0)
# Charm8: cross-processed
look(P3 contrast 12 saturation 4 red 0:0 64:57 192:200 255:255 green 0:0 64:61 192:199 255:255 blue 0:24 255:226)
# Charm9: slide film
look(S1 white 2 6 contrast 32 blacks -12 vibrance 16 saturation 8 darkTint 240 7
     hues 0 0 0 14 0 4 0 0  sats 8 -10 0 6 0 8 0 0  lums -6 0 0 -10 -10 -20 0 0)
# Charm10: faded, with blue blacks
look(F8 saturation -14 curve 0:24 64:66 192:196 255:244 blue 0:18 96:99 255:246 lightTint 50 8)
# Charm11: olive and cream
look(F9 contrast 8 saturation -16 curve 0:18 64:62 255:244 darkTint 90 11 lightTint 54 16
     hues 0 0 -10 -36 0 -12 0 0  sats 4 6 0 -10 -20 -30 0 0)
# Charm12: an instant print
look(P1 exposure 0.15 contrast 14 saturation -12 curve 0:28 70:74 190:202 255:238 darkTint 186 11 lightTint 30 15
     vignette -14 55 70 -30 grain 14)
# Charm13: lilac
look(P2 exposure 0.1 white -4 6 saturation -10 curve 0:20 128:132 255:250 darkTint 262 14 lightTint 34 6)
# Charm14: cocoa
look(F1 exposure -0.1 contrast 18 saturation -22 curve 0:14 64:58 255:242 darkTint 32 14 lightTint 42 8
     hues 0 0 -36 -50 0 0 0 0  sats 6 10 -14 -44 -44 -48 -20 0)
# Charm15: steel blue
look(F10 exposure -0.1 white -10 0 contrast 22 clarity 12 saturation -28 curve 0:12 64:58 255:248 darkTint 208 18
     sats 14 22 -20 -30 0 10 0 0)
# Charm16: a holiday postcard
look(S4 exposure 0.15 contrast 18 highlights -24 shadows 20 vibrance 26 curve 0:10 128:130 255:250 lightTint 46 12
     hues 6 0 -12 -8 0 -8 0 0  sats 8 -6 10 -8 8 8 0 0)

set(group BnW)

# FadedB&W
look(B1 grey 0 6 4 0 -4 -10 0 0 contrast 10 curve 0:40 64:72 192:192 255:232 grain 14)
# 60sTVGrab
look(Kvo60sTVGrab grey -14 -4 0 4 10 14 6 -6 contrast 34 clarity -35 curve 0:26 128:134 255:232
     darkTint 212 7 lightTint 195 3 vignette -70 22 40 -75 grain 60)
# HiContrastBW
look(KvoHighContrastBW grey 10 12 8 -10 -22 -34 -10 4 contrast 68 whites 20 blacks -24 clarity 26)
# Infrared
look(KvoInfrared grey 16 22 62 78 -30 -72 -36 6 contrast 30 highlights -12 clarity -24 grain 20)
# Pinhole
look(KvoPinhole grey 0 4 0 0 0 -8 0 0 exposure 0.35 contrast 24 clarity -30 vignette -76 24 80 70 grain 30)
# SepiaII
look(KvoSepia grey 4 8 4 -4 -8 -14 0 0 contrast 14 darkTint 40 22 lightTint 47 22)
# SepiaIII
look(KvoSepia1 grey 8 10 4 -8 -14 -24 -6 0 exposure -0.1 contrast 32 darkTint 36 32 lightTint 45 38 vignette -26)
# WhiteMist
look(KvoWhiteMist grey 10 16 14 12 8 6 6 8 exposure 0.45 contrast 10 shadows 16 clarity -30 curve 0:20 128:140 255:255
     vignette 18 50 100)
# Antique
look(KvoAntique grey -26 -12 -10 -6 14 26 16 -10 contrast 10 curve 0:30 64:70 192:194 255:230
     darkTint 36 22 lightTint 50 40 vignette -42 36 70 -35 grain 38)
# Selenium
look(SeleniumTone grey 2 6 2 -6 -10 -20 -4 0 contrast 28 blacks -10 darkTint 280 7 lightTint 44 5 balance -10)
# GreenFilter
look(GreenFilter grey -34 -14 18 42 14 -26 -32 -36 contrast 18 clarity 8)

# The orange band is held back wherever colour is added, so that skin stays skin.
set(group Portrait)

# VignetteGlow
look(KvoGlow exposure 0.3 white 4 1 contrast 8 clarity -28 vignette -42 32 85  lums 0 10 0 0 0 0 0 0)
# Orton
look(KvoOrton exposure 0.2 contrast 32 highlights -10 clarity -65 vibrance 20 sats 0 -14 0 0 0 0 0 0)
# VignetteBlue
look(KvoVingetteBlue exposure 0.15 contrast 10 darkTint 222 26 lightTint 38 8 balance 25 vignette -48 32 80
     blue 0:14 90:92 255:255)
# VintageII
look(KvoVintageII saturation -26 curve 0:26 64:68 192:196 255:240 darkTint 200 10 lightTint 46 20 vignette -16 grain 22
     sats 10 14 0 -16 0 -10 0 0)
# WarmVintage
look(KvoWarmVintage white 12 4 saturation -16 curve 0:24 64:68 192:198 255:244 darkTint 18 14 lightTint 42 16
     vignette -20 40 80 grain 12)
# 3D
look(Kvo3D contrast 18 highlights -34 shadows 26 blacks -12 clarity 46 vignette -22 40 80  sats 0 -8 0 0 0 0 0 0)
# Nostalgic
look(Nostalgic exposure 0.1 contrast -8 saturation -20 curve 0:22 128:132 255:242 darkTint 310 10 lightTint 44 18
     hues 0 0 -16 -24 0 -16 0 0  grain 10)
# Soft
look(Soft exposure 0.22 contrast -18 highlights -18 shadows 20 clarity -42
     sats -6 -6 0 0 0 0 0 0  lums 4 12 0 0 0 0 0 0)
# Grungify
look(Grungify contrast 34 highlights -44 shadows 28 blacks -18 clarity 78 saturation -42 darkTint 70 8 lightTint 44 12
     vignette -36 40 70 grain 34)
# Gleam
look(aSAM_4353 exposure 0.4 white -2 2 contrast 14 shadows 16 whites 16 clarity -12 vibrance 12
     sats 0 -8 -10 0 0 0 0 0  lums 0 10 0 0 0 0 0 0)

set(group Nature)

# Bright
look(KvoBright exposure 0.5 contrast 8 highlights -32 shadows 32 whites 8 vibrance 20)
# Cinematic
look(KvoCinematic exposure -0.1 contrast 24 highlights -32 saturation -12 curve 0:12 64:56 192:194 255:242
     darkTint 208 18 lightTint 42 20 vignette -20  hues 0 0 -30 16 0 -14 0 0  sats 0 14 -20 -44 0 -10 -30 -20)
# Classic
look(KvoClassic white 4 0 contrast 20 highlights -30 shadows 18 clarity 16 vibrance 14 vignette -8
     lums 0 0 0 -6 0 -16 0 0)
# Colorful
look(KvoColorful contrast 10 highlights -26 shadows 28 vibrance 52 saturation 8
     hues 0 0 0 12 0 0 0 0  sats 6 -12 8 8 14 0 14 14)
# Twilight
look(KvoTwilight exposure -0.35 white -14 7 contrast 16 shadows 14 vibrance 14 darkTint 240 18 lightTint 32 20
     vignette -18)
# TheBlues
look(KvoTheBlues white -22 0 contrast 16 darkTint 222 22 lightTint 210 10
     sats -20 -14 -40 -44 10 12 0 -20  lums 0 0 0 -8 -8 -16 0 0)
# Verve
look(cSAM_4362 contrast 20 highlights -38 shadows 34 clarity 30 dehaze 20 vibrance 22)
# Grain
look(KvoGrain contrast 20 saturation -12 curve 0:14 64:60 192:198 255:248 lightTint 44 8 grain 62)
# Fake
look(aSAM_4488 contrast 30 highlights -20 vibrance 24 saturation 10 vignette -30 40 70
     hues -22 -8 -30 40 0 -24 30 0  sats 10 -16 10 0 10 0 20 20  lums 0 6 10 10 6 6 0 0)
# Vital
look(aSAM_4380 exposure 0.1 contrast 16 shadows 20 clarity 12 vibrance 16
     hues 0 0 30 16 0 0 0 0  sats 0 0 16 30 10 10 0 0  lums 0 0 8 8 0 -10 0 0)
# Brew
look(fakecreampolaroid white 10 0 contrast 12 saturation -20 curve 0:22 64:64 192:200 255:236
     darkTint 26 20 lightTint 48 30 vignette -18  hues 0 0 -26 -40 0 -14 0 0)

# One band of colour in a grey picture.
set(group PopColor)

look(KvoOrange      contrast 18 sats -100   35  -80 -100 -100 -100 -100 -100)
look(KvoPopAqua     contrast 18 sats -100 -100 -100 -100   55  -70 -100 -100  hues 0 0 0 0 0 -50 0 0)
look(KvoPopBlue     contrast 18 sats -100 -100 -100 -100  -30   30  -80 -100)
look(KvoPopGreen    contrast 18 sats -100 -100  -50   35  -50 -100 -100 -100  hues 0 0 40 0 0 0 0 0)
look(KvoPopMagenta  contrast 18 sats -100 -100 -100 -100 -100 -100  -25   40  hues 0 0 0 0 0 0 30 0)
look(KvoPopPurple   contrast 18 sats -100 -100 -100 -100 -100  -90   35 -100  hues 0 0 0 0 0 50 -20 0)
look(KvoPopRed      contrast 18 sats   30 -100 -100 -100 -100 -100 -100  -70)
look(KvoPopYellow   contrast 18 sats -100  -85   35 -100 -100 -100 -100 -100)
look(KvoPopRGB      contrast 18 sats   30 -100 -100   35 -100   30 -100 -100)

# A dark ink and a light one, and then greys with a single tint.
set(group DuoTone)

set(plain grey 0 6 4 0 -4 -10 0 0)
look(duo_deeppurple ${plain} contrast 24 inks 19,12,25  135,94,120  241,231,236)  # Magenta2
look(duo_green      ${plain} contrast 24 inks 19,24,22  118,141,114 241,248,219)  # Green2
look(duo_lime       ${plain} contrast 24 inks 30,34,39  143,165,157 248,252,247)  # Mint
look(duo_orange     ${plain} contrast 24 inks 23,17,21  164,133,96  242,240,214)  # Orange2
look(duo_purple     ${plain} contrast 24 inks 18,12,30  120,101,157 241,232,247)  # Purple2
look(duo_red        ${plain} contrast 24 inks 14,8,11   137,94,80   239,233,219)  # Red2
look(duo_purpleblue ${plain} contrast 24 inks 23,17,37  120,137,149 239,251,246)  # Teal
look(duo_yellow     ${plain} contrast 24 inks 19,18,12  166,156,112 247,248,226)  # Gold
look(duo_salmon     ${plain} contrast 24 inks 29,24,34  169,141,128 245,241,232)  # Salmon
look(duo_skyblue    ${plain} contrast 24 inks 27,25,44  138,137,166 237,227,206)  # Dawn

look(KvoBws1        ${plain} contrast 18 darkTint 8   28 lightTint 16  18)  # Red Tint
look(KvoBws2        ${plain} contrast 18 darkTint 33  26 lightTint 38  12)  # Brown Tint
look(KvoBws3        ${plain} contrast 18 darkTint 135 18 lightTint 105 12)  # Green Tint
look(KvoBws5        ${plain} contrast 18 darkTint 228 32 lightTint 220 18)  # Blue Tint
look(KvoBwsc7       ${plain} contrast 18 darkTint 272 26 lightTint 290 14)  # Purple Tint
