#pragma once

#include <QString>

// Pinyin of Chinese names, for sorting and searching people, groups and conversations.
namespace CWQCommon {

// Upper-case toneless syllables written one after another ("ZHANGSAN"); ASCII letters are
// upper-cased, other ASCII kept, GB2312 symbols give their fallback character and GBK
// extension characters are dropped.
QString toPinyin(const QString& text);
// Syllable of a GB2312 zone-position code (zone * 100 + position); a code without one gives
// the one-character text whose UTF-16 value is the code.
QString getPinyinOfCode(int code);

} // namespace CWQCommon
