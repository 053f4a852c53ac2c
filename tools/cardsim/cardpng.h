// A picture of the card's printed surface, as PNG.
//
// Draws the card (85.6 x 54 mm at about 12 pixels a millimetre) with its
// printed lines in the order they sit on the card, Korean decoded from the
// terminal's codes and set in a fixed-width Korean font (NanumGothicCoding
// from fonts-nanum when it is installed). Needs a QGuiApplication; the
// simulator runs one on the "offscreen" platform.
#pragma once

#include <string>

#include "cardimage.h"

namespace velmo::cardsim {

bool save_card_png(const CardImage& card, const std::string& path, std::string* error);

}  // namespace velmo::cardsim
