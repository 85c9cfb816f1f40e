/*
 * Turns a system_clock time into fixed-width UTC text and checks a --since date into the text that
 * later record times compare greater or equal to, with its own arithmetic and parsing and no C
 * time functions.
 */
#include "station/StationTime.h"

#include <cstdint>
#include <cstdio>

namespace {

// The civil date of a day counted from 1970-01-01 (the civil-from-days algorithm): no time
// zone database and no thread-unsafe gmtime needed.
void CivilDate(int64_t nDays, int64_t& nYear, unsigned& nMonth, unsigned& nDay) {
    // Day 0 traces as: 719468, era 4, day of era 135080, year of era 369, day of year 306, month
    // index 10, so day 1, month 1, year 369 + 1600 + 1 = 1970.
    nDays += 719468;
    // Subtracting before dividing makes the division round down for negative days, where C++
    // division would round toward zero.
    const int64_t nEra = (nDays >= 0 ? nDays : nDays - 146096) / 146097;
    const unsigned nDayOfEra = static_cast<unsigned>(nDays - nEra * 146097);
    const unsigned nYearOfEra =
        (nDayOfEra - nDayOfEra / 1460 + nDayOfEra / 36524 - nDayOfEra / 146096) / 365;
    const unsigned nDayOfYear = nDayOfEra - (365 * nYearOfEra + nYearOfEra / 4 - nYearOfEra / 100);
    const unsigned nMonthIndex = (5 * nDayOfYear + 2) / 153;
    nDay = nDayOfYear - (153 * nMonthIndex + 2) / 5 + 1;
    nMonth = nMonthIndex < 10 ? nMonthIndex + 3 : nMonthIndex - 9;
    nYear = static_cast<int64_t>(nYearOfEra) + nEra * 400 + (nMonth <= 2 ? 1 : 0);
}

bool Digits(const std::string& str, size_t nFrom, size_t nCount, int nMin, int nMax) {
    // The size check comes before any indexing, so a short text fails instead of reading past its
    // end.
    if (str.size() < nFrom + nCount)
        return false;
    int nValue = 0;
    for (size_t i = nFrom; i < nFrom + nCount; ++i) {
        if (str[i] < '0' || str[i] > '9')
            return false;
        nValue = nValue * 10 + (str[i] - '0');
    }
    return nValue >= nMin && nValue <= nMax;
}

} // namespace

std::string UtcTimeText(std::chrono::system_clock::time_point time) {
    const int64_t nMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    // C++ % keeps the dividend's sign, so adding a day and taking % again keeps the result in
    // 0..86399999: nMs = -1 gives 86399999, which is 23:59:59.999, and day -1.
    const int64_t nMsOfDay = ((nMs % 86400000) + 86400000) % 86400000;
    int64_t nYear = 0;
    unsigned nMonth = 0, nDay = 0;
    CivilDate((nMs - nMsOfDay) / 86400000, nYear, nMonth, nDay);
    char szText[40];
    std::snprintf(szText, sizeof szText, "%04lld-%02u-%02uT%02d:%02d:%02d.%03dZ",
                  static_cast<long long>(nYear), nMonth, nDay, static_cast<int>(nMsOfDay / 3600000),
                  static_cast<int>(nMsOfDay / 60000 % 60), static_cast<int>(nMsOfDay / 1000 % 60),
                  static_cast<int>(nMsOfDay % 1000));
    return szText;
}

std::string SinceKey(const std::string& strDate) {
    std::string str = strDate;
    // Only one trailing Z is dropped, so the checks below see the bare date and time.
    if (!str.empty() && (str.back() == 'Z' || str.back() == 'z'))
        str.pop_back();
    const bool bDate = Digits(str, 0, 4, 0, 9999) && str.size() >= 10 && str[4] == '-' &&
                       Digits(str, 5, 2, 1, 12) && str[7] == '-' && Digits(str, 8, 2, 1, 31);
    if (!bDate)
        return std::string();
    if (str.size() == 10)
        return str;
    const bool bMinutes = str.size() >= 16 && (str[10] == 'T' || str[10] == ' ') &&
                          Digits(str, 11, 2, 0, 23) && str[13] == ':' && Digits(str, 14, 2, 0, 59);
    // A space separator becomes T, so the key compares in the same order as record times.
    if (bMinutes && str.size() == 16)
        return str.substr(0, 10) + "T" + str.substr(11);
    if (bMinutes && str.size() == 19 && str[16] == ':' && Digits(str, 17, 2, 0, 60))
        return str.substr(0, 10) + "T" + str.substr(11);
    return std::string();
}
