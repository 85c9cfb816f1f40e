// The simulated device keeps its own copy of what the program knows of the device (it
// never includes the program's code): each of the program's facts beside the
// simulator's, and none of the program's without its copy, so that a change to one side
// alone fails here instead of in a run against the simulator.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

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
    const std::string text = header.str();
    const std::regex definition(R"(constexpr\s+\w+\s+(\w+)\s*=)");
    int nNames = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), definition);
         it != std::sregex_iterator(); ++it, ++nNames) {
        const std::regex word("\\b" + (*it)[1].str() + "\\b");
        bool bCompared = false;
        for (const FactPair& fact : kFacts)
            bCompared = bCompared || std::regex_search(fact.pszProgram, word);
        EXPECT_TRUE(bCompared) << (*it)[1].str() << " has no copy in the simulator compared here";
    }
    EXPECT_GT(nNames, 0) << "no definitions read from device/DeviceFacts.h";
}

} // namespace
