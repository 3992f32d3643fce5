// The result record of this machine: the last benchmark run, read from the results log,
// with this machine's description from the system analysis.
#pragma once
#include <string>

#include "BenchData.h"
#include "SystemAnalyse.h"

class CYourSystem : public CBenchData {
public:
    // The analysis is not owned.
    explicit CYourSystem(CSystemAnalyse* analyse) : Analyse(analyse) {}

    // Analyses the machine, then reads work folder + "\Data\log.blf". True when the log was
    // read and passed every check; false (reported) when it could not be opened or read.
    // A log that breaks its own consistency throws CError.
    bool ReadData(const std::string& workFolder);

    void ReadSettings(const std::string& line);
    void AnalyseResults(const std::string& line);
    void ReadDetailedResults(const std::string& line);
    // The text after the first '='; an empty value throws CError.
    static std::string ExtractValueStr(const std::string& line);

private:
    CSystemAnalyse* Analyse;
};
