/*
 * Builds the card routines' messages as plain values; nothing is shown here. make() fills the
 * fields common to them all, with the maker's web address as title, and question() adds the shared
 * second line and the yes/no buttons. A function that needs a timeout or another preselected
 * button sets it on the finished message before returning it. Callers tell messages apart by their
 * CardAsk kind, since foreign_card() and other_shop() carry the same text.
 */
#include "bonuscard/prompt.h"

#include "common/build_info.h"
#include "common/cp949.h"

#include <QLocale>

namespace velmo::card::messages {
namespace {

CardMessage make(CardAsk what, const QString& text, Buttons buttons, Icon icon) {
  // The members not listed keep their defaults: the first button is preselected and the message
  // stays until answered.
  CardMessage m{what, velmo::maker_web(), text, buttons, icon};
  return m;
}

const QString another_card = QStringLiteral("다른 카드를 사용하겠습니까?");

CardMessage question(CardAsk what, const QString& first_line) {
  return make(what, first_line + '\n' + another_card, Buttons::yes_no, Icon::question);
}

}  // namespace

CardMessage terminal_check() {
  CardMessage m = make(CardAsk::terminal_check,
                       QStringLiteral("보너스 카드기를 확인하여 주세요!!\n카드기를 켜고 카드를 제거하십시오."),
                       Buttons::ok, Icon::none);
  // Three seconds. By the Prompter's rule a message that closes by itself answers Reply::ok, the
  // same as a pressed button.
  m.timeout_ms = 3000;
  return m;
}

CardMessage foreign_card() { return question(CardAsk::foreign_card, QStringLiteral("타 회사 발행 카드입니다!!")); }
CardMessage read_failed() { return question(CardAsk::read_failed, QStringLiteral("카드 읽기를 실패하였습니다!!")); }

CardMessage new_card(std::string_view name, std::string_view id2, int card_number) {
  const QString who = velmo::cp949::decode(name).trimmed();
  // The number is padded with a blank to two places, so card 3 reads " 3번째" and card 12 reads
  // "12번째". The name is joined with + and not through arg(), so a percent sign in it is never
  // taken for a placeholder.
  const QString text = who + '(' + QString::fromLatin1(id2.data(), qsizetype(id2.size())) +
                       QStringLiteral(")님의 ") + '\n' + QStringLiteral("%1").arg(card_number, 2) +
                       QStringLiteral("번째 카드를 새로만듭니다!!");
  CardMessage m = make(CardAsk::new_card, text, Buttons::ok_cancel, Icon::question);
  // Preselects Cancel, so starting a new card takes a deliberate choice.
  m.second_is_default = true;
  return m;
}

CardMessage used_up() { return question(CardAsk::used_up, QStringLiteral("사용이 끝난 카드입니다!!")); }
CardMessage other_shop() { return question(CardAsk::other_shop, QStringLiteral("타 회사 발행 카드입니다!!")); }
CardMessage other_member() { return question(CardAsk::other_member, QStringLiteral("다른 회원의 카드입니다!!")); }
CardMessage balance_differs() { return question(CardAsk::balance_differs, QStringLiteral("보너스 잔액이 틀립니다!!")); }

CardMessage earlier_unprinted() {
  return make(CardAsk::earlier_unprinted,
              QStringLiteral("전에 인쇄하지 못한 자료가있습니다!!\n이 자료도 인쇄하겠습니까?"), Buttons::yes_no,
              Icon::question);
}

CardMessage insert_new_card() {
  CardMessage m = make(CardAsk::insert_new_card, QStringLiteral("새 카드를 넣으세요!!"), Buttons::ok, Icon::none);
  m.timeout_ms = 3000;
  return m;
}

// The English locale is fixed so that the digits are grouped alike on every machine: -1250 appears
// as "-1,250". Shares the kind cannot_write with bad_key(); only the text tells the two apart.
CardMessage negative_balance(long long balance) {
  return make(CardAsk::cannot_write,
              QStringLiteral("보너스 잔액(%1)은 카드에 기록할 수 없습니다!!\n"
                             "결재는 저장되었으며 카드에는 기록되지 않았습니다.")
                  .arg(QLocale(QLocale::English).toString(balance)),
              Buttons::ok, Icon::stop);
}

// Both numbers go into one arg() call, which replaces the placeholders in a single pass, so "%2"
// inside id1 would stay as it is.
CardMessage bad_key(std::string_view id1, std::string_view id2) {
  return make(CardAsk::cannot_write,
              QStringLiteral("회원번호(%1-%2)는 카드에 기록할 수 없습니다!!\n"
                             "결재는 저장되었으며 카드에는 기록되지 않았습니다.")
                  .arg(QString::fromLatin1(id1.data(), qsizetype(id1.size())),
                       QString::fromLatin1(id2.data(), qsizetype(id2.size()))),
              Buttons::ok, Icon::stop);
}

// What was not confirmed stays unprinted and comes onto the card as "누락"
// at the customer's next card write.
CardMessage write_unconfirmed() {
  return make(CardAsk::write_unconfirmed,
              QStringLiteral("카드기가 카드 기록을 확인하지 않았습니다!!\n"
                             "결재는 저장되었습니다. 카드기를 확인하여 주세요.\n"
                             "기록되지 않은 자료는 다음 결재 때 \"누락\"으로 인쇄됩니다."),
              Buttons::ok, Icon::stop);
}

CardMessage no_blank_card() {
  return make(CardAsk::no_blank_card,
              QStringLiteral("새 카드가 없어 카드 기록을 마치지 못했습니다!!\n"
                             "결재는 저장되었습니다.\n"
                             "기록되지 않은 자료는 다음 결재 때 \"누락\"으로 인쇄됩니다."),
              Buttons::ok, Icon::stop);
}

}  // namespace velmo::card::messages
