// Key frames of a PAR text as the program's source reader gives them, for
// tests: the text written to a file of the current folder, read with the
// shipped language file, and the file removed again.
#ifndef ZOOMREEL_TESTING_KEY_FRAMES_H
#define ZOOMREEL_TESTING_KEY_FRAMES_H

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

#include "core/frame_list.h"
#include "lang/language.h"
#include "par/source_reader.h"
#include "testing/recording_report.h"
#include "testing/test_support.h"

namespace zr {

// stem names the file (with the process id, so that tests running side by
// side do not share it). A text the reader does not read fails the test.
inline KeyFrames ReadKeysOfText(const std::string& par,
                                const std::string& stem) {
  LoadLanguage(std::string(ZR_SOURCE_DIR) + "/demo/zoomreel.lng",
               kLanguageStoreSize);
  const std::string name = stem + "_" + std::to_string(getpid()) + ".par";
  WriteFile(name, par);
  RecordingReport report;
  KeyFrameRead read = ReadKeyFrames(name, report);
  std::remove(name.c_str());
  EXPECT_EQ(read.status, SourceRead::kRead) << report.Text();
  return std::move(read.keys);
}

}  // namespace zr

#endif  // ZOOMREEL_TESTING_KEY_FRAMES_H
