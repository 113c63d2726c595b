#include "console/logic/drop_decision.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/job/job.h"

namespace kestrum::console {
namespace {

// A job of four actions told apart by their kinds: A B C D.
constexpr int32_t kIds[] = {10, 16, 31, 45};

std::unique_ptr<CJob> FourActions() {
  auto job = std::make_unique<CJob>();
  for (int32_t id : kIds) EXPECT_TRUE(job->AddAction(std::make_unique<CJobAction>(id, nullptr)).ok());
  return job;
}

std::string Order(const CJob& job) {
  std::string order;
  for (int i = 0; i < job.GetActionCount(); ++i) {
    for (int k = 0; k < 4; ++k) {
      if (job.GetActionAt(i)->actionId == kIds[k]) order += static_cast<char>('A' + k);
    }
  }
  return order;
}

// The drop decided, then carried out on a real job's list.
std::string Drop(int dragged, std::optional<int> under) {
  std::unique_ptr<CJob> job = FourActions();
  if (std::optional<ActionMove> move = DecideDrop(dragged, under)) {
    EXPECT_TRUE(job->MoveAction(move->from, move->to).ok());
  }
  return Order(*job);
}

TEST(DropDecision, TableOfDropsOnFourActions) {
  struct Case {
    int dragged;
    std::optional<int> under;  // the item under the mouse at release
    std::optional<ActionMove> move;
    const char* order;
  };
  const Case cases[] = {
      {0, 2, ActionMove{0, 3}, "BCAD"},   // the first onto C: after C
      {3, 0, ActionMove{3, 1}, "ADBC"},   // D onto A: after A, never before
      {0, 1, ActionMove{0, 2}, "BACD"},
      {0, 3, ActionMove{0, 4}, "BCDA"},   // onto the last: to the end
      {2, 1, ActionMove{2, 2}, "ABCD"},   // already right after it
      {1, 1, std::nullopt, "ABCD"},       // onto itself
      {2, std::nullopt, std::nullopt, "ABCD"},  // released over no item
  };
  for (const Case& c : cases) {
    const std::string label = std::to_string(c.dragged) + " onto " + (c.under ? std::to_string(*c.under) : "none");
    EXPECT_EQ(DecideDrop(c.dragged, c.under), c.move) << label;
    EXPECT_EQ(Drop(c.dragged, c.under), c.order) << label;
  }
}

// A drop puts the dragged action after another: never first. The first
// place is reached by dragging the first action below another.
TEST(DropDecision, NoDropPutsTheDraggedActionFirst) {
  for (int dragged = 0; dragged < 4; ++dragged) {
    for (int under = 0; under < 4; ++under) {
      const std::string order = Drop(dragged, under);
      if (dragged != under) {
        EXPECT_NE(order[0], 'A' + dragged) << dragged << " onto " << under;
      }
      EXPECT_EQ(order.size(), 4u);
    }
  }
  EXPECT_EQ(Drop(0, 1)[0], 'B');
}

}  // namespace
}  // namespace kestrum::console
