/*
 * Turns plain test values into a job set document in memory and saves it, so that a test can open
 * a real file in the console.
 */
#include "job_set_maker.h"

#include <gtest/gtest.h>

#include "engine/document/job_set_document.h"
#include "engine/record/log_text_params.h"
#include "platform/text_field.h"

namespace kestrum::test {

void WriteJobSet(const std::string& path, const std::vector<TestJob>& jobs) {
  constexpr int kWriteLog = 16;
  JobSetDocument doc;
  for (const TestJob& j : jobs) {
    StoredJob stored;
    stored.identity.SetId(j.id);
    stored.identity.SetName(j.name);
    // The record holds the identity too, so it is copied only after the id and the name are set.
    stored.record.identity = stored.identity;
    for (int i = 0; i < j.writeLogActions; ++i) {
      auto text = std::make_unique<CLogTextParams>();
      // Steps count from 1: a job "Orders" with two actions logs "Orders step 1" and "Orders step
      // 2".
      CopyToField(text->text, CLogTextParams::kTextWidth, j.name + " step " + std::to_string(i + 1));
      stored.record.actions.push_back(std::make_unique<CJobAction>(kWriteLog, std::move(text)));
    }
    CopyToField(stored.record.settings.localDir, CJobSettings::kLocalDirWidth, j.localDir);
    CopyToField(stored.record.settings.idIndexPath, CJobSettings::kIdIndexPathWidth, j.localDir + "kestrum.st");
    doc.jobs.push_back(std::move(stored));
  }
  Status st = doc.SaveFile(path);
  ASSERT_TRUE(st.ok()) << st.message();
}

}  // namespace kestrum::test
