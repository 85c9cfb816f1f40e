// The simulated device keeps its own copy of what the program knows of the device (it
// never includes the program's code): each of the program's facts beside the
// simulator's, and none of the program's without its copy, so that a change to one side
// alone fails here instead of in a run against the simulator.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device/DeviceFacts.h"
#include "sim/SimDevice.h"

namespace {

struct FactPair {
    const char* pszProgram; // as device/DeviceFacts.h has it
    long nProgram;
    const char* pszSim;
    long nSim;
};

#define FACT(program, sim)                                                                         \
    { #program, static_cast < long>(program), #sim, static_cast < long>(sim) }

// The program counts pacing waits of PACING_WAIT_MS; the simulator measures the pause.
const FactPair kFacts[] = {
    FACT(LEAD_BYTE_1, SimDevice::kLead1),
    FACT(LEAD_BYTE_2, SimDevice::kLead2),
    FACT(FRAME_BYTES, SimDevice::kFrameSize),
    FACT(CMD_TRANSFERTEST, SimDevice::kCodeTransferTest),
    FACT(CMD_ERASE, SimDevice::kCodeErase),
    FACT(CMD_VERIFY, SimDevice::kCodeVerify),
    FACT(CMD_WRITE, SimDevice::kCodeWrite),
    FACT(CMD_LOCKBITS, SimDevice::kCodeLockBits),
    FACT(ERASE_WAITS* PACING_WAIT_MS, SimDevice::kEraseNeedMs),
    FACT(LOCKBITS_WAITS* PACING_WAIT_MS, SimDevice::kLockNeedMs),
    FACT(IMAGE_WAITS* PACING_WAIT_MS, SimDevice::kImageNeedMs),
    FACT(TRANSFERTEST_BYTES, SimDevice::kTransferTestSize),
    FACT(FLASH_SIZE, SimDevice::kFlashSize),
};

#undef FACT

// The names that "constexpr TYPE NAME =" lines define.
std::vector<std::string> DefinedNames(const std::string& strText) {
    std::vector<std::string> names;
    std::istringstream lines(strText);
    std::string strLine;
    while (std::getline(lines, strLine)) {
        std::istringstream words(strLine);
        std::string strFirst, strType, strName, strAssign;
        if (words >> strFirst >> strType >> strName >> strAssign && strFirst == "constexpr" &&
            strAssign == "=")
            names.push_back(strName);
    }
    return names;
}

bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Whether strWord stands in strText as a word of its own.
bool HoldsWord(const std::string& strText, const std::string& strWord) {
    for (size_t n = strText.find(strWord); n != std::string::npos;
         n = strText.find(strWord, n + 1)) {
        const size_t nEnd = n + strWord.size();
        if ((n == 0 || !IsWordChar(strText[n - 1])) &&
            (nEnd == strText.size() || !IsWordChar(strText[nEnd])))
            return true;
    }
    return false;
}

TEST(DeviceFacts, TheSimulatorHoldsTheProgramsValues) {
    for (const FactPair& fact : kFacts)
        EXPECT_EQ(fact.nSim, fact.nProgram) << fact.pszSim << " beside " << fact.pszProgram;
}

// Every name device/DeviceFacts.h defines is compared above.
TEST(DeviceFacts, EveryFactOfTheProgramHasTheSimulatorsCopy) {
    std::ifstream in(KORVANTO_SOURCE_DIR "/device/DeviceFacts.h");
    ASSERT_TRUE(in) << "device/DeviceFacts.h not found below " KORVANTO_SOURCE_DIR;
    std::stringstream header;
    header << in.rdbuf();
    const std::vector<std::string> names = DefinedNames(header.str());
    for (const std::string& strName : names) {
        bool bCompared = false;
        for (const FactPair& fact : kFacts)
            bCompared = bCompared || HoldsWord(fact.pszProgram, strName);
        EXPECT_TRUE(bCompared) << strName << " has no copy in the simulator compared here";
    }
    EXPECT_FALSE(names.empty()) << "no definitions read from device/DeviceFacts.h";
}

} // namespace
