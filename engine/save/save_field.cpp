/*
 * Maps each FieldWhy to the single line shown for why a field cannot be edited; None maps to an
 * empty text.
 */
#include "save/save_field.h"

#include <array>

const Text& whyText(FieldWhy why) {
  static const Text none;
  static const Text bignum = "这个数值太大，游戏用另一种方式保存，不能在这里修改";
  static const Text link = "数值是对存档里另一处的引用，不能修改";
  static const Text wrapped = "数值带有附加的信息，不能修改";
  static const Text text = "数值是文字，不能修改";
  static const Text other = "数值不是整数或开关，不能修改";
  static const Text id = "编号不在 1～999999999 之间，不能修改";
  static const Text switchId = "编号不在 1～5000 之间，不能修改";
  static const Text two = "存档里有两份这样的数据，不知道游戏用哪一份，不能修改";
  static const Text sameHash = "这组数据和另一组是存档里的同一个 Hash（引用），不能修改";
  static const Text actorLink = "这个角色是对存档里另一个角色的引用，不能修改";
  static const Text expListLink = "这个角色的经验表是对存档里另一处的引用，不能改等级和经验";
  static const Text noLevel = "存档里没有这个角色的等级，不能改经验";
  static const Text noExp = "存档里没有这个角色的经验，不能改等级";
  static const Text expFixed = "这个角色的经验不能改写，等级和它一起改变，也不能修改";
  static const Text levelFixed = "这个角色的等级不能改写，经验和它一起改变，也不能修改";
  static const Text sharedText = "这段文字在存档里和别处共用（别处引用它），不能修改";
  static const Text skillList = "这个角色的技能表写法特殊，不能修改";
  static const Text partyShape = "存档里队伍的写法特殊（存档开头的队员图像、队员和角色对不上），不能修改";
  // In FieldWhy's order.
  static const std::array<const Text*, FIELD_WHYS> table{
      &none,      &bignum,    &link,    &wrapped, &text,       &other,      &id,
      &switchId,  &two,       &sameHash, &actorLink, &expListLink, &noLevel, &noExp,
      &expFixed,  &levelFixed, &WHY_NO_EXP_LIST, &WHY_LEVEL_NOT_INTEGER, &WHY_LEVEL_OUTSIDE,
      &sharedText, &skillList, &partyShape};
  // The table is indexed by the enum's value, so its entries must stay in FieldWhy's order,
  // exactly FIELD_WHYS of them, and `why` must be below FIELD_WHYS.
  return *table[static_cast<std::size_t>(why)];
}
