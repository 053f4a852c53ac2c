/*
 * Packs shop number, customer number and balance into the card's byte block and unpacks them from
 * a read answer. Each pair of decimal digits becomes one byte of 0 to 99, and the shop number is
 * stored twice, one copy scattered between the other fields. The head's first byte is read back at
 * position 7 of the answer, so the order written and the positions read must change together.
 */
#include "bonuscard/block.h"

#include <cstdio>

namespace velmo::card {
namespace {

bool six_digits(std::string_view s) {
  if (s.size() != 6) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The value of a two-character group; blanks count as 0.
char group_byte(char hi, char lo) {
  auto digit = [](char c) { return c == ' ' ? 0 : c - '0'; };
  return static_cast<char>(digit(hi) * 10 + digit(lo));
}

}  // namespace

std::optional<std::string> encode_block_head(std::string_view shop_id, std::string_view customer,
                                             long long balance) {
  if (!six_digits(shop_id) || !six_digits(customer)) return std::nullopt;
  if (balance < 0 || balance > max_card_balance) return std::nullopt;
  char amount[16];
  std::snprintf(amount, sizeof amount, "%8lld", balance);
  const char s1 = group_byte(shop_id[0], shop_id[1]);
  const char s2 = group_byte(shop_id[2], shop_id[3]);
  const char s3 = group_byte(shop_id[4], shop_id[5]);
  std::string head;
  head += s1;
  head += s1;
  head += s2;
  head += s3;
  head += s2;
  head += group_byte(customer[0], customer[1]);
  head += group_byte(customer[2], customer[3]);
  head += group_byte(customer[4], customer[5]);
  head += s3;
  // Balance 12345 is padded to eight characters and gives the bytes 0, 1, 23, 45; balance() joins
  // them to 00012345 and gets 12345 again.
  for (int g = 0; g < 4; ++g) head += group_byte(amount[2 * g], amount[2 * g + 1]);
  return head;
}

std::string complete_block(std::string_view head, int card_number, int lines) {
  std::string block(head);
  block += static_cast<char>(card_number);
  block += static_cast<char>(lines);
  // The count is unsigned, so the head may be at most block_size - 2 bytes long.
  block.append(size_t(block_size) - block.size(), ' ');
  return block;
}

std::string join_groups(std::string_view bytes) {
  std::string out;
  char two[8];
  for (char c : bytes) {
    // The zero padding keeps a byte of 5 two digits wide, as 05; the unsigned cast keeps bytes
    // from 128 up from printing as negative.
    std::snprintf(two, sizeof two, "%02d", int(static_cast<unsigned char>(c)));
    out += two;
  }
  return out;
}

std::optional<int> ReadAnswer::byte_at(int position) const {
  // Positions count from 1; one past the end of a short answer gives nullopt, which groups()
  // passes on.
  if (position < 1 || size_t(position) > raw.size()) return std::nullopt;
  return int(static_cast<unsigned char>(raw[size_t(position) - 1]));
}

std::optional<std::string> ReadAnswer::groups(std::initializer_list<int> positions) const {
  std::string bytes;
  for (int p : positions) {
    const auto b = byte_at(p);
    if (!b) return std::nullopt;
    bytes += static_cast<char>(*b);
  }
  return join_groups(bytes);
}

std::optional<std::string> ReadAnswer::shop_first() const { return groups({8, 9, 10}); }
// The scattered copy: head bytes 0, 4 and 8.
std::optional<std::string> ReadAnswer::shop_second() const { return groups({7, 11, 15}); }
std::optional<std::string> ReadAnswer::customer() const { return groups({12, 13, 14}); }

std::optional<long long> ReadAnswer::balance() const {
  const auto digits = groups({16, 17, 18, 19});
  if (!digits) return std::nullopt;
  // A byte above 99 gives three digits and no number the card could hold.
  if (digits->size() != 8) return std::nullopt;
  return std::stoll(*digits);
}

std::optional<int> ReadAnswer::card_number() const { return byte_at(20); }
std::optional<int> ReadAnswer::lines() const { return byte_at(21); }

}  // namespace velmo::card
