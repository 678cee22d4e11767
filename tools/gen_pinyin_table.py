#!/usr/bin/env python3
"""Generates core/CWQCommonPinyinLevel2.h, the syllables of the GB2312 level-2
hanzi (zones 56 to 87), which are ordered by radical and so cannot be written
as ranges like level 1.

Source: the single-character entries of the Rime dictionaries shipped by the
Debian packages rime-data-pinyin-simp (readings with usage weights) and
rime-data-luna-pinyin (readings with percentages for polyphones):

    apt-get download rime-data-pinyin-simp rime-data-luna-pinyin
    for f in rime-data-*.deb; do dpkg-deb -x "$f" rime; done
    tools/gen_pinyin_table.py rime/usr/share/rime-data > core/CWQCommonPinyinLevel2.h

For each character the reading with the highest weight wins, ties go to the
reading Luna Pinyin rates higher. Readings are written in the client's
spelling (upper case, no tones; u-umlaut as V in LV, as U in LUE, NUE and NU).
Readings outside the client's syllable set are skipped; a character left with
none would give the fallback (today every level-2 character has one).
"""

import os
import sys

# The level-1 syllables plus those that only level-2 characters use.
SYLLABLES = set("""
A AI AN ANG AO BA BAI BAN BANG BAO BEI BEN BENG BI BIAN BIAO BIE BIN BING BO BU
CA CAI CAN CANG CAO CE CENG CHA CHAI CHAN CHANG CHAO CHE CHEN CHENG CHI CHONG
CHOU CHU CHUAI CHUAN CHUANG CHUI CHUN CHUO CI CONG CU CUAN CUI CUN CUO DA DAI
DAN DANG DAO DE DENG DI DIAN DIAO DIE DING DIU DONG DOU DU DUAN DUI DUN DUO E
EN ER FA FAN FANG FEI FEN FENG FO FOU FU GAI GAN GANG GAO GE GEI GEN GENG GONG
GOU GU GUA GUAI GUAN GUANG GUI GUN GUO HA HAI HAN HANG HAO HE HEI HEN HENG HONG
HOU HU HUA HUAI HUAN HUANG HUI HUN HUO JI JIA JIAN JIANG JIAO JIE JIN JING JIONG
JIU JU JUAN JUE JUN KA KAI KAN KANG KAO KE KEN KENG KONG KOU KU KUA KUAI KUAN
KUANG KUI KUN KUO LA LAI LAN LANG LAO LE LEI LENG LI LIA LIAN LIANG LIAO LIE LIN
LING LIU LONG LOU LU LUAN LUE LUN LUO MA MAI MAN MANG MAO ME MEI MEN MENG MI MIAN
MIAO MIE MIN MING MIU MO MOU MU NA NAI NAN NANG NAO NE NEI NEN NENG NI NIAN NIANG
NIAO NIE NIN NING NIU NONG NU NUAN NUE NUO O OU PA PAI PAN PANG PAO PEI PEN PENG
PI PIAN PIAO PIE PIN PING PO POU PU QI QIA QIAN QIANG QIAO QIE QIN QING QIONG
QIU QU QUAN QUE QUN RAN RANG RAO RE REN RENG RI RONG ROU RU RUAN RUI RUN RUO SA
SAI SAN SANG SAO SE SEN SENG SHA SHAI SHAN SHANG SHAO SHE SHEN SHENG SHI SHOU
SHU SHUA SHUAI SHUAN SHUANG SHUI SHUN SHUO SI SONG SOU SU SUAN SUI SUN SUO TA
TAI TAN TANG TAO TE TENG TI TIAN TIAO TIE TING TONG TOU TU TUAN TUI TUN TUO WA
WAI WAN WANG WEI WEN WENG WO WU XI XIA XIAN XIANG XIAO XIE XIN XING XIONG XIU
XU XUAN XUE XUN YA YAN YANG YAO YE YI YIN YING YO YONG YOU YU YUAN YUE YUN ZA
ZAI ZAN ZANG ZAO ZE ZEI ZEN ZENG ZHA ZHAI ZHAN ZHANG ZHAO ZHE ZHEN ZHENG ZHI
ZHONG ZHOU ZHU ZHUA ZHUAI ZHUAN ZHUANG ZHUI ZHUN ZHUO ZI ZONG ZOU ZU ZUAN ZUI
ZUN ZUO
CEN COU DIA GA LV M N NOU
""".split())

SPELLING = {"NV": "NU", "LVE": "LUE", "NVE": "NUE", "LUE": "LUE", "NUE": "NUE"}


def normalise(reading):
    s = reading.strip().upper().replace("Ü", "V")
    return SPELLING.get(s, s)


def read_dict(path):
    """Single-character entries: {char: [(syllable, weight), ...]} in file order."""
    entries = {}
    in_body = False
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line == "...":
                in_body = True
                continue
            if not in_body or not line or line.startswith("#"):
                continue
            cols = line.split("\t")
            if len(cols) < 2 or len(cols[0]) != 1 or " " in cols[1]:
                continue
            weight = 0.0
            if len(cols) > 2 and cols[2]:
                w = cols[2].rstrip("%")
                try:
                    weight = float(w)
                except ValueError:
                    pass
            entries.setdefault(cols[0], []).append((normalise(cols[1]), weight))
    return entries


def pick(char, simp, luna):
    luna_rank = {}
    for syl, weight in luna.get(char, []):
        if syl in SYLLABLES:
            luna_rank.setdefault(syl, weight)
    order = list(luna_rank)
    candidates = [(s, w) for s, w in simp.get(char, []) if s in SYLLABLES]
    if candidates:
        best = max(w for _, w in candidates)
        tied = [s for s, w in candidates if w == best]
        tied.sort(key=lambda s: (-luna_rank.get(s, -1.0), order.index(s) if s in order else len(order)))
        return tied[0]
    if luna_rank:
        return max(order, key=lambda s: (luna_rank[s], -order.index(s)))
    return None


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/rime-data"
    simp = read_dict(os.path.join(folder, "pinyin_simp.dict.yaml"))
    luna = read_dict(os.path.join(folder, "luna_pinyin.dict.yaml"))

    codes = []
    for zone in range(56, 88):
        for pos in range(1, 95):
            try:
                char = bytes([zone + 0xA0, pos + 0xA0]).decode("gb2312")
            except UnicodeDecodeError:
                char = None
            codes.append(pick(char, simp, luna) if char else None)

    names = sorted({s for s in codes if s})
    index = {s: i + 1 for i, s in enumerate(names)}
    missing = sum(1 for s in codes if s is None)
    sys.stderr.write("%d syllables, %d codes without one\n" % (len(names), missing))

    out = sys.stdout
    out.write("// Generated by tools/gen_pinyin_table.py from the Rime pinyin dictionaries; do not edit.\n")
    out.write("#pragma once\n\n#include <cstdint>\n\nnamespace CWQPinyinLevel2 {\n\n// clang-format off\n")
    out.write("// Syllables used by level 2; index 0 means no syllable.\n")
    out.write("constexpr const char* kSyllables[] = {\n    nullptr,")
    for i, s in enumerate(names):
        out.write(("\n    " if i % 10 == 0 else " ") + '"%s",' % s)
    out.write("\n};\n\n")
    out.write("// One entry per code of zones 56 to 87, 94 positions a zone: an index into kSyllables.\n")
    out.write("constexpr uint16_t kCodes[] = {\n")
    for zone in range(32):
        row = codes[zone * 94:(zone + 1) * 94]
        out.write("    // zone %d\n" % (zone + 56))
        for i in range(0, 94, 16):
            out.write("    " + ", ".join("%3d" % index.get(s, 0) for s in row[i:i + 16]) + ",\n")
    out.write("};\n// clang-format on\n\n} // namespace CWQPinyinLevel2\n")

if __name__ == "__main__":
    main()
