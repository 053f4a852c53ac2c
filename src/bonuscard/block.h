// The bonus card's 45-byte data block and the terminal's read answer.
//
// Numbers on the card are sequences of two-digit groups, one byte per group
// holding the group's value 0..99 (not a digit character): the key 000123 is
// the bytes 0, 1, 23; the balance is written right-aligned in eight places
// and split in four groups, so 12,345 is 0, 1, 23, 45. The block:
//
//   byte  1      shop ID group 1        byte  6..8  customer number groups 1..3
//   byte  2..4   shop ID groups 1..3    byte  9     shop ID group 3
//   byte  5      shop ID group 2        byte 10..13 balance groups 1..4
//   byte 14      card number (the customer's `remake`, 1..99)
//   byte 15      ledger lines on the card 0..24, or 32 for a closed card
//   byte 16..45  blanks
//
// The shop ID is held twice: bytes 2..4 and, interleaved, bytes 1, 5, 9.
// The answer to the read command is STX "P", four status characters and the
// block, so block byte k is answer character k + 6. An answer of exactly
// seven characters comes from a blank card.
//
// Encoding refuses what the block cannot hold (a negative balance, a key
// that is not six digits) instead of writing bytes that would read back as
// something else. Decoding never reads past the answer: a field whose bytes
// are missing is absent.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace velmo::card {

inline constexpr int block_size = 45;
inline constexpr int kb101s_block_size = 30;  // the KB101S keeps the first 30 bytes
inline constexpr int closed_card_lines = 32;  // line count of a full, closed card
inline constexpr int lines_per_card = 25;
inline constexpr long long max_card_balance = 99'999'999;
inline constexpr int blank_card_answer_size = 7;

// Bytes 1..13 of the block: shop ID, customer number and balance. nullopt
// when a key is not six digits or the balance is outside 0..99,999,999.
std::optional<std::string> encode_block_head(std::string_view shop_id, std::string_view customer,
                                             long long balance);
// A whole block: head (13 bytes) + card number + line count + 30 blanks.
std::string complete_block(std::string_view head, int card_number, int lines);

// Each byte written back as its value in two digits with a leading zero,
// the groups joined: the bytes 0, 1, 23, 45 give "00012345".
std::string join_groups(std::string_view bytes);

// The fields of a read answer ("C60"), each absent when the answer is too
// short to hold it. Character positions are those of the answer (1-based).
struct ReadAnswer {
  std::string raw;

  explicit ReadAnswer(std::string answer) : raw(std::move(answer)) {}

  // A successful answer of exactly seven characters: a card without a block.
  bool blank_card() const {
    return raw.size() == size_t(blank_card_answer_size) && raw[0] == '\x02' && raw[1] == 'P';
  }
  std::optional<std::string> shop_first() const;    // characters 8, 9, 10
  std::optional<std::string> shop_second() const;   // characters 7, 11, 15
  std::optional<std::string> customer() const;      // characters 12, 13, 14
  std::optional<long long> balance() const;         // characters 16..19, eight digits
  std::optional<int> card_number() const;           // character 20
  std::optional<int> lines() const;                 // character 21 (32: closed)

 private:
  std::optional<std::string> groups(std::initializer_list<int> positions) const;
  std::optional<int> byte_at(int position) const;
};

}  // namespace velmo::card
