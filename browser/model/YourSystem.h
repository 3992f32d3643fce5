// The result record of this machine: the last benchmark run, read from the results log,
// with this machine's description from the system analysis.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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
    // The checks of ReadData on the log's lines, once they are read.
    void ReadLines(std::vector<std::string>& lines, bool lastEnded);
    // A screen size no mode of the engine renders, and a fastest or slowest frame time that is
    // not the timeline's, throw CError.
    void CheckScreenSize() const;
    void CheckExtremes(int64_t fastestMs, int64_t slowestMs) const;
    // A line the engine writes that the log lacks, a sub-stage total beyond its stage and a
    // presentation total no run of its frames takes throw CError.
    void CheckEveryLine() const;
    void CheckSubStages() const;
    void CheckPresentation() const;
    // Marks a line of the log as read; a second one throws CError in the reader's context.
    void Seen(bool* seen, const char* context, const char* name);
    // The values as the log writes them, kept for the checks that need the whole log: each
    // must be one a run of the engine writes.
    std::string ScreenXText, ScreenYText, MinText, MaxText;
    double LoggedMin = -1.0, LoggedMax = -1.0, LoggedTotal = 0.0;
    double LoggedStages[MainStageCount] = {};
    double LoggedSubStages[MainStageCount][9] = {};
    std::string VgaText;
    // Which of the lines the engine writes were read: the header's date, the settings (in the
    // reader's order), the results, the main stages and sub-stages, the end line.
    bool SeenDate = false, SeenEnd = false;
    bool SeenSettings[10] = {}, SeenResults[5] = {};
    bool SeenMain[MainStageCount] = {}, SeenSub[MainStageCount][9] = {};
    CSystemAnalyse* Analyse;
};
