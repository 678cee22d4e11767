/*
 * Turns Chinese text into upper-case pinyin without tones or separators, by way of GB2312 codes
 * written as zone * 100 + position. toPinyin encodes the text as GBK, folds ASCII letters to upper
 * case and makes a code of each byte pair in the GB2312 area; getPinyinOfCode takes such a code
 * directly. Both end in appendSyllable, which asks syllableOf: a binary search over ranges for the
 * level-1 characters, then a direct table index for level 2. The tables are constant, and the
 * codec pointer, set on first use, is the one thing kept between calls.
 */
#include "core/CWQCommonPinyin.h"

#include "core/CWQCommonPinyinLevel2.h"
#include "core/CoreLog.h"

#include <QByteArray>
#include <QTextCodec>

#include <algorithm>
#include <iterator>

namespace CWQCommon {

namespace {

// One run of neighbouring codes that share a reading. syllableOf searches the runs by their first
// code, so they must stay in ascending order and must not overlap; gaps between them are allowed.
struct SyllableRange {
    // Both ends are inclusive, so a single character has first equal to last, as 1833 for "CA".
    int first;
    int last;
    // Plain ASCII in upper case. A syllable may occur in more than one run: "SI" is split in two
    // by the "CI" at 4337.
    const char* syllable;
};

// Level 1 (zones 16 to 55) is ordered by reading, so it is a list of ranges in code order. The six
// characters that stand out of order (1738, 2053, 2101, 2433, 2434, 4808) carry their own readings.
// clang-format off
constexpr SyllableRange kLevel1[] = {
    { 1601, 1602, "A" }, { 1603, 1615, "AI" }, { 1616, 1624, "AN" }, { 1625, 1627, "ANG" },
    { 1628, 1636, "AO" }, { 1637, 1654, "BA" }, { 1655, 1662, "BAI" }, { 1663, 1677, "BAN" },
    { 1678, 1689, "BANG" }, { 1690, 1712, "BAO" }, { 1713, 1727, "BEI" }, { 1728, 1731, "BEN" },
    { 1732, 1737, "BENG" }, { 1738, 1761, "BI" }, { 1762, 1773, "BIAN" }, { 1774, 1777, "BIAO" },
    { 1778, 1781, "BIE" }, { 1782, 1787, "BIN" }, { 1788, 1802, "BING" }, { 1803, 1821, "BO" },
    { 1822, 1832, "BU" }, { 1833, 1833, "CA" }, { 1834, 1844, "CAI" }, { 1845, 1851, "CAN" },
    { 1852, 1856, "CANG" }, { 1857, 1861, "CAO" }, { 1862, 1866, "CE" }, { 1867, 1868, "CENG" },
    { 1869, 1879, "CHA" }, { 1880, 1882, "CHAI" }, { 1883, 1892, "CHAN" }, { 1893, 1911, "CHANG" },
    { 1912, 1920, "CHAO" }, { 1921, 1926, "CHE" }, { 1927, 1936, "CHEN" }, { 1937, 1951, "CHENG" },
    { 1952, 1967, "CHI" }, { 1968, 1972, "CHONG" }, { 1973, 1984, "CHOU" }, { 1985, 2006, "CHU" },
    { 2007, 2007, "CHUAI" }, { 2008, 2014, "CHUAN" }, { 2015, 2020, "CHUANG" }, { 2021, 2025, "CHUI" },
    { 2026, 2032, "CHUN" }, { 2033, 2034, "CHUO" }, { 2035, 2046, "CI" }, { 2047, 2052, "CONG" },
    { 2053, 2053, "COU" }, { 2054, 2057, "CU" }, { 2058, 2060, "CUAN" }, { 2061, 2068, "CUI" },
    { 2069, 2071, "CUN" }, { 2072, 2077, "CUO" }, { 2078, 2083, "DA" }, { 2084, 2101, "DAI" },
    { 2102, 2116, "DAN" }, { 2117, 2121, "DANG" }, { 2122, 2133, "DAO" }, { 2134, 2136, "DE" },
    { 2137, 2143, "DENG" }, { 2144, 2162, "DI" }, { 2163, 2178, "DIAN" }, { 2179, 2187, "DIAO" },
    { 2188, 2194, "DIE" }, { 2201, 2209, "DING" }, { 2210, 2210, "DIU" }, { 2211, 2220, "DONG" },
    { 2221, 2227, "DOU" }, { 2228, 2242, "DU" }, { 2243, 2248, "DUAN" }, { 2249, 2252, "DUI" },
    { 2253, 2261, "DUN" }, { 2262, 2273, "DUO" }, { 2274, 2286, "E" }, { 2287, 2287, "EN" },
    { 2288, 2301, "ER" }, { 2302, 2309, "FA" }, { 2310, 2326, "FAN" }, { 2327, 2337, "FANG" },
    { 2338, 2349, "FEI" }, { 2350, 2364, "FEN" }, { 2365, 2379, "FENG" }, { 2380, 2380, "FO" },
    { 2381, 2381, "FOU" }, { 2382, 2432, "FU" }, { 2433, 2434, "GA" }, { 2435, 2440, "GAI" },
    { 2441, 2451, "GAN" }, { 2452, 2460, "GANG" }, { 2461, 2470, "GAO" }, { 2471, 2487, "GE" },
    { 2488, 2488, "GEI" }, { 2489, 2490, "GEN" }, { 2491, 2503, "GENG" }, { 2504, 2518, "GONG" },
    { 2519, 2527, "GOU" }, { 2528, 2545, "GU" }, { 2546, 2551, "GUA" }, { 2552, 2554, "GUAI" },
    { 2555, 2565, "GUAN" }, { 2566, 2568, "GUANG" }, { 2569, 2584, "GUI" }, { 2585, 2587, "GUN" },
    { 2588, 2593, "GUO" }, { 2594, 2594, "HA" }, { 2601, 2607, "HAI" }, { 2608, 2626, "HAN" },
    { 2627, 2629, "HANG" }, { 2630, 2638, "HAO" }, { 2639, 2656, "HE" }, { 2657, 2658, "HEI" },
    { 2659, 2662, "HEN" }, { 2663, 2667, "HENG" }, { 2668, 2676, "HONG" }, { 2677, 2683, "HOU" },
    { 2684, 2707, "HU" }, { 2708, 2716, "HUA" }, { 2717, 2721, "HUAI" }, { 2722, 2735, "HUAN" },
    { 2736, 2749, "HUANG" }, { 2750, 2770, "HUI" }, { 2771, 2776, "HUN" }, { 2777, 2786, "HUO" },
    { 2787, 2845, "JI" }, { 2846, 2862, "JIA" }, { 2863, 2908, "JIAN" }, { 2909, 2921, "JIANG" },
    { 2922, 2949, "JIAO" }, { 2950, 2976, "JIE" }, { 2977, 3002, "JIN" }, { 3003, 3027, "JING" },
    { 3028, 3029, "JIONG" }, { 3030, 3046, "JIU" }, { 3047, 3071, "JU" }, { 3072, 3078, "JUAN" },
    { 3079, 3088, "JUE" }, { 3089, 3105, "JUN" }, { 3106, 3109, "KA" }, { 3110, 3114, "KAI" },
    { 3115, 3120, "KAN" }, { 3121, 3127, "KANG" }, { 3128, 3131, "KAO" }, { 3132, 3146, "KE" },
    { 3147, 3150, "KEN" }, { 3151, 3152, "KENG" }, { 3153, 3156, "KONG" }, { 3157, 3160, "KOU" },
    { 3161, 3167, "KU" }, { 3168, 3172, "KUA" }, { 3173, 3176, "KUAI" }, { 3177, 3178, "KUAN" },
    { 3179, 3186, "KUANG" }, { 3187, 3203, "KUI" }, { 3204, 3207, "KUN" }, { 3208, 3211, "KUO" },
    { 3212, 3218, "LA" }, { 3219, 3221, "LAI" }, { 3222, 3236, "LAN" }, { 3237, 3243, "LANG" },
    { 3244, 3252, "LAO" }, { 3253, 3254, "LE" }, { 3255, 3265, "LEI" }, { 3266, 3268, "LENG" },
    { 3269, 3308, "LI" }, { 3309, 3309, "LIA" }, { 3310, 3323, "LIAN" }, { 3324, 3334, "LIANG" },
    { 3335, 3347, "LIAO" }, { 3348, 3352, "LIE" }, { 3353, 3363, "LIN" }, { 3364, 3378, "LING" },
    { 3379, 3389, "LIU" }, { 3390, 3404, "LONG" }, { 3405, 3410, "LOU" }, { 3411, 3444, "LU" },
    { 3445, 3450, "LUAN" }, { 3451, 3452, "LUE" }, { 3453, 3459, "LUN" }, { 3460, 3471, "LUO" },
    { 3472, 3480, "MA" }, { 3481, 3486, "MAI" }, { 3487, 3501, "MAN" }, { 3502, 3507, "MANG" },
    { 3508, 3519, "MAO" }, { 3520, 3520, "ME" }, { 3521, 3536, "MEI" }, { 3537, 3539, "MEN" },
    { 3540, 3547, "MENG" }, { 3548, 3561, "MI" }, { 3562, 3570, "MIAN" }, { 3571, 3578, "MIAO" },
    { 3579, 3580, "MIE" }, { 3581, 3586, "MIN" }, { 3587, 3592, "MING" }, { 3593, 3593, "MIU" },
    { 3594, 3616, "MO" }, { 3617, 3619, "MOU" }, { 3620, 3634, "MU" }, { 3635, 3641, "NA" },
    { 3642, 3646, "NAI" }, { 3647, 3649, "NAN" }, { 3650, 3650, "NANG" }, { 3651, 3655, "NAO" },
    { 3656, 3656, "NE" }, { 3657, 3658, "NEI" }, { 3659, 3659, "NEN" }, { 3660, 3660, "NENG" },
    { 3661, 3671, "NI" }, { 3672, 3678, "NIAN" }, { 3679, 3680, "NIANG" }, { 3681, 3682, "NIAO" },
    { 3683, 3689, "NIE" }, { 3690, 3690, "NIN" }, { 3691, 3702, "NING" }, { 3703, 3706, "NIU" },
    { 3707, 3710, "NONG" }, { 3711, 3714, "NU" }, { 3715, 3715, "NUAN" }, { 3716, 3717, "NUE" },
    { 3718, 3721, "NUO" }, { 3722, 3722, "O" }, { 3723, 3729, "OU" }, { 3730, 3735, "PA" },
    { 3736, 3741, "PAI" }, { 3742, 3749, "PAN" }, { 3750, 3754, "PANG" }, { 3755, 3761, "PAO" },
    { 3762, 3770, "PEI" }, { 3771, 3772, "PEN" }, { 3773, 3786, "PENG" }, { 3787, 3809, "PI" },
    { 3810, 3813, "PIAN" }, { 3814, 3817, "PIAO" }, { 3818, 3819, "PIE" }, { 3820, 3824, "PIN" },
    { 3825, 3833, "PING" }, { 3834, 3841, "PO" }, { 3842, 3842, "POU" }, { 3843, 3857, "PU" },
    { 3858, 3893, "QI" }, { 3894, 3902, "QIA" }, { 3903, 3924, "QIAN" }, { 3925, 3932, "QIANG" },
    { 3933, 3947, "QIAO" }, { 3948, 3952, "QIE" }, { 3953, 3963, "QIN" }, { 3964, 3976, "QING" },
    { 3977, 3978, "QIONG" }, { 3979, 3986, "QIU" }, { 3987, 4005, "QU" }, { 4006, 4016, "QUAN" },
    { 4017, 4024, "QUE" }, { 4025, 4026, "QUN" }, { 4027, 4030, "RAN" }, { 4031, 4035, "RANG" },
    { 4036, 4038, "RAO" }, { 4039, 4040, "RE" }, { 4041, 4050, "REN" }, { 4051, 4052, "RENG" },
    { 4053, 4053, "RI" }, { 4054, 4063, "RONG" }, { 4064, 4066, "ROU" }, { 4067, 4076, "RU" },
    { 4077, 4078, "RUAN" }, { 4079, 4081, "RUI" }, { 4082, 4083, "RUN" }, { 4084, 4085, "RUO" },
    { 4086, 4088, "SA" }, { 4089, 4092, "SAI" }, { 4093, 4102, "SAN" }, { 4103, 4105, "SANG" },
    { 4106, 4109, "SAO" }, { 4110, 4112, "SE" }, { 4113, 4113, "SEN" }, { 4114, 4114, "SENG" },
    { 4115, 4123, "SHA" }, { 4124, 4125, "SHAI" }, { 4126, 4141, "SHAN" }, { 4142, 4149, "SHANG" },
    { 4150, 4160, "SHAO" }, { 4161, 4172, "SHE" }, { 4173, 4188, "SHEN" }, { 4189, 4205, "SHENG" },
    { 4206, 4252, "SHI" }, { 4253, 4262, "SHOU" }, { 4263, 4301, "SHU" }, { 4302, 4303, "SHUA" },
    { 4304, 4307, "SHUAI" }, { 4308, 4309, "SHUAN" }, { 4310, 4312, "SHUANG" }, { 4313, 4316, "SHUI" },
    { 4317, 4320, "SHUN" }, { 4321, 4324, "SHUO" }, { 4325, 4336, "SI" }, { 4337, 4337, "CI" },
    { 4338, 4340, "SI" }, { 4341, 4348, "SONG" }, { 4349, 4352, "SOU" }, { 4353, 4364, "SU" },
    { 4365, 4367, "SUAN" }, { 4368, 4378, "SUI" }, { 4379, 4381, "SUN" }, { 4382, 4389, "SUO" },
    { 4390, 4404, "TA" }, { 4405, 4413, "TAI" }, { 4414, 4431, "TAN" }, { 4432, 4444, "TANG" },
    { 4445, 4455, "TAO" }, { 4456, 4456, "TE" }, { 4457, 4460, "TENG" }, { 4461, 4475, "TI" },
    { 4476, 4483, "TIAN" }, { 4484, 4488, "TIAO" }, { 4489, 4491, "TIE" }, { 4492, 4507, "TING" },
    { 4508, 4520, "TONG" }, { 4521, 4524, "TOU" }, { 4525, 4535, "TU" }, { 4536, 4537, "TUAN" },
    { 4538, 4543, "TUI" }, { 4544, 4546, "TUN" }, { 4547, 4557, "TUO" }, { 4558, 4564, "WA" },
    { 4565, 4566, "WAI" }, { 4567, 4583, "WAN" }, { 4584, 4593, "WANG" }, { 4594, 4632, "WEI" },
    { 4633, 4642, "WEN" }, { 4643, 4645, "WENG" }, { 4646, 4654, "WO" }, { 4655, 4683, "WU" },
    { 4684, 4724, "XI" }, { 4725, 4737, "XIA" }, { 4738, 4763, "XIAN" }, { 4764, 4783, "XIANG" },
    { 4784, 4807, "XIAO" }, { 4808, 4828, "XIE" }, { 4829, 4838, "XIN" }, { 4839, 4853, "XING" },
    { 4854, 4860, "XIONG" }, { 4861, 4869, "XIU" }, { 4870, 4888, "XU" }, { 4889, 4904, "XUAN" },
    { 4905, 4910, "XUE" }, { 4911, 4924, "XUN" }, { 4925, 4940, "YA" }, { 4941, 4973, "YAN" },
    { 4974, 4990, "YANG" }, { 4991, 5011, "YAO" }, { 5012, 5026, "YE" }, { 5027, 5079, "YI" },
    { 5080, 5101, "YIN" }, { 5102, 5119, "YING" }, { 5120, 5120, "YO" }, { 5121, 5135, "YONG" },
    { 5136, 5155, "YOU" }, { 5156, 5206, "YU" }, { 5207, 5226, "YUAN" }, { 5227, 5236, "YUE" },
    { 5237, 5248, "YUN" }, { 5249, 5251, "ZA" }, { 5252, 5258, "ZAI" }, { 5259, 5262, "ZAN" },
    { 5263, 5265, "ZANG" }, { 5266, 5279, "ZAO" }, { 5280, 5283, "ZE" }, { 5284, 5284, "ZEI" },
    { 5285, 5285, "ZEN" }, { 5286, 5289, "ZENG" }, { 5290, 5309, "ZHA" }, { 5310, 5315, "ZHAI" },
    { 5316, 5332, "ZHAN" }, { 5333, 5347, "ZHANG" }, { 5348, 5357, "ZHAO" }, { 5358, 5367, "ZHE" },
    { 5368, 5383, "ZHEN" }, { 5384, 5404, "ZHENG" }, { 5405, 5447, "ZHI" }, { 5448, 5458, "ZHONG" },
    { 5459, 5472, "ZHOU" }, { 5473, 5504, "ZHU" }, { 5505, 5506, "ZHUA" }, { 5507, 5507, "ZHUAI" },
    { 5508, 5513, "ZHUAN" }, { 5514, 5520, "ZHUANG" }, { 5521, 5526, "ZHUI" }, { 5527, 5528, "ZHUN" },
    { 5529, 5539, "ZHUO" }, { 5540, 5554, "ZI" }, { 5555, 5561, "ZONG" }, { 5562, 5565, "ZOU" },
    { 5566, 5573, "ZU" }, { 5574, 5575, "ZUAN" }, { 5576, 5579, "ZUI" }, { 5580, 5581, "ZUN" },
    { 5582, 5589, "ZUO" },
};
// clang-format on

constexpr int kLevel2FirstZone = 56;
constexpr int kLevel2LastZone = 87;
// Bytes 0xA1 to 0xFE, less 0xA0, give positions 1 to 94.
constexpr int kPositions = 94;
// 32 zones of 94 positions make 3008 entries. syllableOf computes its index from these same
// constants, so a table of another size would shift readings or be read past its end.
static_assert(std::size(CWQPinyinLevel2::kCodes) == (kLevel2LastZone - kLevel2FirstZone + 1) * kPositions,
    "one level-2 entry per zone and position");

// The syllable of a code, or null; shared by both entry points so neither allocates more than its result.
const char* syllableOf(int code)
{
    // Finds the first run that starts after the code; the run before it is the only one that can
    // hold the code. For 1740 that is the run at 1762, and the one before it, 1738 to 1761, gives
    // "BI".
    const auto range = std::upper_bound(std::begin(kLevel1), std::end(kLevel1), code,
        [](int value, const SyllableRange& entry) { return value < entry.first; });
    // A code below 1601 has no run before it, so the test against begin must come first. The test
    // against last catches the gaps: 2197 lies after the run 2188 to 2194 and goes on to the
    // level-2 check, which refuses its zone. A run that crosses a zone edge also answers for
    // numbers that are no position, such as 1700 within 1690 to 1712.
    if (range != std::begin(kLevel1) && code <= std::prev(range)->last)
        return std::prev(range)->syllable;

    const int zone = code / 100;
    const int position = code % 100;
    // The position needs its own check, because the index below would otherwise slide into a
    // neighbouring zone: 5700 would read the entry of 5694, and 5695 that of 5701. Zero and
    // negative codes fail on the zone.
    if (zone < kLevel2FirstZone || zone > kLevel2LastZone || position < 1 || position > kPositions)
        return nullptr;
    // The table is flat, zone after zone, while positions count from 1: 5601 reads entry 0, 5702
    // entry 94 + 2 - 1 = 95, and 8794 the last one, 3007.
    const uint16_t index = CWQPinyinLevel2::kCodes[(zone - kLevel2FirstZone) * kPositions + position - 1];
    // The entry is an index into the list of syllables, not a code, so characters with the same
    // reading can share one string.
    return CWQPinyinLevel2::kSyllables[index];
}

// Appends to the caller's string, so toPinyin builds its whole result in one buffer instead of
// joining a temporary for each character.
void appendSyllable(QString& result, int code)
{
    if (const char* syllable = syllableOf(code))
        result += QLatin1String(syllable);
    else
        result += QChar(static_cast<char16_t>(code));
}

} // namespace

// Takes the code as zone * 100 + position, not as Unicode or GBK bytes: 1601 gives "A" and 5448
// "ZHONG". The code needs no check beforehand, since one without a syllable comes back as a single
// character.
QString getPinyinOfCode(int code)
{
    QString result;
    appendSyllable(result, code);
    return result;
}

// Walks the GBK bytes, one for an ASCII character and two for a Chinese one. The bytes D6 D0 B9 FA
// become the codes 5448 and 2590 and so "ZHONGGUO"; nothing marks where one syllable ends and the
// next begins.
QString toPinyin(const QString& text)
{
    if (text.isEmpty())
        return QString();
    // Looked up once: the lookup walks every codec under a lock, and a directory sync converts
    // every member's name.
    static QTextCodec* const codec = QTextCodec::codecForName("GBK");
    // The static keeps a failed lookup too, so without a GBK codec each later call also returns
    // its text unchanged, Chinese characters and letter case included.
    if (!codec) {
        qCDebug(lcCore) << "codec IS NULL";
        return text;
    }

    const QByteArray bytes = codec->fromUnicode(text);
    QString result;
    // Three characters a byte is room for six a pair, the length of the longest level-1 syllables,
    // such as "ZHUANG", so the string seldom has to grow.
    result.reserve(bytes.size() * 3);
    for (int i = 0; i < bytes.size(); ++i) {
        // char may be signed; without the cast a lead byte such as 0xD6 could be negative and pass
        // the ASCII test below.
        const uchar lead = static_cast<uchar>(bytes.at(i));
        // "a" (0x61) becomes "A" (0x41) and "{" (0x7B) becomes "[" (0x5B), while digits, capitals
        // and blanks lie below 0x60 and stay as they are.
        if (lead < 0x80) {
            // Folds a-z to A-Z; the rest of 0x60-0x7F moves along with them.
            result += QLatin1Char(static_cast<char>(lead >= 0x60 ? lead - 0x20 : lead));
            continue;
        }
        // Steps onto the second byte of the pair. A lead byte at the very end has none: it is
        // dropped, and the loop ends before the read below could pass the end of the array.
        if (++i >= bytes.size())
            break;
        // The trail byte is consumed even when the pair is then skipped. GBK trail bytes can lie
        // in the ASCII range, so the pair 81 41 would otherwise leave a stray "A" in the result.
        const uchar trail = static_cast<uchar>(bytes.at(i));
        // Only GB2312 proper has zone-position codes; GBK extension pairs give nothing.
        if (lead >= 0xA1 && trail >= 0xA1)
            appendSyllable(result, (lead - 0xA0) * 100 + (trail - 0xA0));
    }
    // Can be empty for a text that is not, when it consists of GBK extension characters alone.
    return result;
}

} // namespace CWQCommon
