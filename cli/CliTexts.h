// The texts korvanto-cli prints for --help and --version.
#pragma once

#include <string>

std::string CliHelpText();
// The jobs' options for a message: "--test, --erase, ..., --verify DATEI oder --lock".
std::string CliJobOptions();
// "korvanto-cli 1.0.0.1 (11.01.99)": the version block's file version and date.
std::string CliVersionText();
// A name or a value in a German text: „str“.
std::string Quoted(const std::string& str);
