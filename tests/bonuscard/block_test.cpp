// The card's data block: two-digit groups, the shop ID twice, the read answer.
#include <gtest/gtest.h>

#include "bonuscard/block.h"

namespace velmo::card {
namespace {

// Returns the bytes as numbers from 0 to 255, so a failed comparison lists the groups. The cast
// keeps a byte above 127 from turning negative where char is signed.
std::vector<int> values(const std::string& s) {
  std::vector<int> v;
  for (char c : s) v.push_back(static_cast<unsigned char>(c));
  return v;
}

// Frames a block as a read answer: six leading characters, the block, then "\x03". Byte 0 of the
// block is therefore character 7 of the answer.
std::string read_answer_for(const std::string& block) { return std::string("\x02P6000", 6) + block + "\x03"; }

TEST(bonuscard_Block, HeadHoldsTheShopTwiceTheCustomerAndTheBalanceInGroups) {
  const auto head = encode_block_head("000123", "000045", 12345);
  ASSERT_TRUE(head);
  EXPECT_EQ(values(*head), (std::vector<int>{0, 0, 1, 23, 1, 0, 0, 45, 23, 0, 1, 23, 45}));

  // Distinct groups show the layout: one shop copy stands together as 98, 76, 54, while the other
  // copy's 76 and 54 lie at indexes 4 and 8, around the customer's 12, 0, 34. The balance is the
  // largest that four groups can hold.
  const auto other = encode_block_head("987654", "120034", 99'999'999);
  ASSERT_TRUE(other);
  EXPECT_EQ(values(*other), (std::vector<int>{98, 98, 76, 54, 76, 12, 0, 34, 54, 99, 99, 99, 99}));
}

TEST(bonuscard_Block, CompleteBlockIsFortyFiveBytesWithCardNumberAndLineCount) {
  const std::string block = complete_block(*encode_block_head("000123", "000045", 0), 7, 24);
  // 13 bytes of head, one for the card number, one for the line count and 30 spaces make 45.
  ASSERT_EQ(block.size(), 45u);
  EXPECT_EQ(block[13], '\x07');
  EXPECT_EQ(block[14], '\x18');
  EXPECT_EQ(block.substr(15), std::string(30, ' '));
  // A closed card has a space (32) in the count byte, which is outside the line counts 0 to 24.
  EXPECT_EQ(complete_block(*encode_block_head("000123", "000045", 0), 1, closed_card_lines)[14], ' ');
}

// The inputs are also the expected results. Both IDs need six digits, because the test
// dereferences the encoded head without checking it.
struct RoundTrip {
  std::string shop;
  std::string customer;
  long long balance;
  int card;
  int lines;
};

class bonuscard_BlockRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(bonuscard_BlockRoundTrip, ReadsBackWhatWasWritten) {
  const RoundTrip& c = GetParam();
  const std::string block = complete_block(*encode_block_head(c.shop, c.customer, c.balance), c.card, c.lines);
  const ReadAnswer a(read_answer_for(block));
  EXPECT_FALSE(a.blank_card());
  EXPECT_EQ(a.shop_first(), c.shop);
  EXPECT_EQ(a.shop_second(), c.shop);
  EXPECT_EQ(a.customer(), c.customer);
  EXPECT_EQ(a.balance(), c.balance);
  EXPECT_EQ(a.card_number(), c.card);
  EXPECT_EQ(a.lines(), c.lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, bonuscard_BlockRoundTrip,
                         ::testing::Values(RoundTrip{"000123", "000045", 12345, 1, 0},
                                           RoundTrip{"000000", "000001", 0, 99, 24},
                                           RoundTrip{"999999", "999999", 99'999'999, 1, closed_card_lines},
                                           // Groups 02, 03 and 15 are the control bytes of the line.
                                           RoundTrip{"020315", "150302", 2031502, 3, 15}));

TEST(bonuscard_Block, ABalanceOf12345ReadsBackAs00012345) {
  const std::string block = complete_block(*encode_block_head("000123", "000045", 12345), 1, 1);
  // The balance is the last four bytes of the head, at 9 to 12: groups 0, 1, 23 and 45 join to
  // 00012345, leading zeros kept.
  EXPECT_EQ(join_groups(block.substr(9, 4)), "00012345");
}

TEST(bonuscard_Block, RefusesWhatTheCardCannotHold) {
  EXPECT_FALSE(encode_block_head("000123", "000045", -1));
  EXPECT_FALSE(encode_block_head("000123", "000045", 100'000'000));
  EXPECT_FALSE(encode_block_head("00012", "000045", 0));
  EXPECT_FALSE(encode_block_head("000123", "00004a", 0));
  EXPECT_FALSE(encode_block_head("0001234", "000045", 0));
  EXPECT_FALSE(encode_block_head("000 23", "000045", 0));
}

TEST(bonuscard_ReadAnswer, BlankCardAnswerIsSevenCharactersWithoutFields) {
  const ReadAnswer blank(std::string("\x02P6001\x03"));
  EXPECT_TRUE(blank.blank_card());
  EXPECT_FALSE(blank.shop_first());
  EXPECT_FALSE(blank.customer());
  EXPECT_FALSE(blank.lines());
}

TEST(bonuscard_ReadAnswer, NeverReadsPastAShortAnswer) {
  const std::string full = read_answer_for(complete_block(*encode_block_head("000123", "000045", 5), 2, 3));
  // Characters 7..21 hold the fields; each length cuts one more away.
  const ReadAnswer upto10(full.substr(0, 10));
  // Ten characters reach block byte 3, enough for the shop copy that stands together; the other
  // copy ends at byte 8.
  EXPECT_TRUE(upto10.shop_first());
  EXPECT_FALSE(upto10.shop_second());
  const ReadAnswer upto19(full.substr(0, 19));
  // Character 19 is the last balance group, 20 the card number and 21 the line count.
  EXPECT_TRUE(upto19.balance());
  EXPECT_FALSE(upto19.card_number());
  const ReadAnswer upto20(full.substr(0, 20));
  EXPECT_EQ(upto20.card_number(), 2);
  EXPECT_FALSE(upto20.lines());
  EXPECT_FALSE(ReadAnswer(std::string("\x02N")).blank_card());
}

TEST(bonuscard_ReadAnswer, AGroupAbove99IsNoBalance) {
  std::string block = complete_block(*encode_block_head("000123", "000045", 5), 2, 3);
  // Byte 10 is the second balance group. 0xC8 is 200, which two digits cannot express.
  block[10] = static_cast<char>(0xC8);
  const ReadAnswer a(read_answer_for(block));
  EXPECT_FALSE(a.balance());
  // join_groups does not refuse such a byte but writes three digits, so the range has to be
  // checked before its result is used as a balance.
  EXPECT_EQ(join_groups(std::string(1, static_cast<char>(0xC8))), "200");
}

}  // namespace
}  // namespace velmo::card
