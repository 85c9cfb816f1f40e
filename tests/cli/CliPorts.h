// Several simulated devices, each on a port of its own, and korvanto-cli pointed at them:
// the fixture of the tests of several ports and of the station.
#pragma once

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/cli/CliTestSupport.h"

// A simulated device of its own per port, on the link devN, its flash written to flashN.bin
// when it stops; korvanto-cli reaches device N as COM(N+2), the names short enough for
// a terminal's row.
class CliPorts : public CliTest {
protected:
    void StartSims(size_t n, const std::vector<std::vector<std::string>>& extra = {}) {
        for (size_t i = 0; i < n; ++i) {
            const std::string name = std::to_string(m_sims.size() + 1);
            std::vector<std::string> args = {"--link", m_dir.Path("dev" + name), "--flash-out",
                                             m_dir.Path("flash" + name + ".bin")};
            if (i < extra.size())
                args.insert(args.end(), extra[i].begin(), extra[i].end());
            m_links.push_back(args[1]);
            m_sims.push_back(std::make_unique<SimProcess>(args));
            ASSERT_TRUE(m_sims.back()->WaitFor("READY", 10000)) << m_sims.back()->Report();
        }
    }
    // Each device's decoded commands, in the order of StartSims.
    std::vector<std::vector<std::string>> StopSims() {
        std::vector<std::vector<std::string>> all;
        for (auto& sim : m_sims) {
            sim->Stop(SIGTERM);
            std::vector<std::string> commands;
            for (const std::string& line : sim->Lines()) {
                const size_t at = line.find("name=");
                if (line.rfind("CMD ", 0) == 0)
                    commands.push_back(line.substr(at));
            }
            all.push_back(commands);
        }
        return all;
    }
    std::vector<unsigned char> Flash(size_t nSim) const {
        return TempDir::ReadFile(m_dir.Path("flash" + std::to_string(nSim + 1) + ".bin"));
    }
    // "-p COMn" for each of these devices (counted from 0).
    static std::vector<std::string> PortArgs(const std::vector<size_t>& sims) {
        std::vector<std::string> args;
        for (const size_t n : sims) {
            args.push_back("-p");
            args.push_back(Com(n));
        }
        return args;
    }
    static std::string Com(size_t nSim) { return "COM" + std::to_string(nSim + 3); }
    std::vector<std::string> PortsEnv() const {
        std::vector<std::string> env = Env();
        for (size_t n = 0; n < m_links.size(); ++n)
            env.push_back("KORVANTO_" + Com(n) + "=" + m_links[n]);
        return env;
    }
    CliResult RunPorts(const std::vector<std::string>& args) const {
        return RunCli(args, PortsEnv());
    }
    // Ctrl+C during the writes to two devices that are held up (CliPortsTest.cpp).
    void CtrlCDuringBothWrites(bool bHeldToTheEnd);
    static std::string LockFileOf(const std::string& link) {
        const std::string device = std::filesystem::canonical(link).string();
        return "/var/lock/LCK.." + device.substr(device.rfind('/') + 1);
    }

    std::vector<std::unique_ptr<SimProcess>> m_sims;
    std::vector<std::string> m_links;
};
