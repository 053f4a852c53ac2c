// Finding typed text inside stored text, as the customer search and the
// quick postal search do it.
//
// Both sides are code page 949 bytes. A match counts only where it starts
// on a character of the stored text: the second byte of a Hangul syllable
// followed by the first byte of the next one is no character, so it never
// makes a match (a plain byte search would find "가" inside some pairs of
// other syllables). An empty needle matches nothing: an empty search word
// selects no row.
#pragma once

#include <string_view>

namespace velmo {

bool contains_text(std::string_view stored, std::string_view needle);

// Telephone numbers are written in many ways ("010-1234-5555",
// "010 1234 5555", "01012345555"): they match on their digits alone, the
// typed number's digits found among the stored number's. A typed text
// without a digit matches nothing.
std::string digits_of(std::string_view text);
bool contains_digits(std::string_view stored, std::string_view typed);

}  // namespace velmo
