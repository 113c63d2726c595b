#include "engine/services/node_core_service.h"

namespace kestrum {

CNodeCoreService::CNodeCoreService() {
  CNodeIdentity& id = GetIdentity();
  id.SetId(kId);
  id.SetName("Node Core Service");
  id.period = 60000;
  SetUserJob(false);
  SetMemberService(true);
  SetDeletionMark(true);
  RequestStop();  // preset: its tree item shows 7 from the start
}

}  // namespace kestrum
