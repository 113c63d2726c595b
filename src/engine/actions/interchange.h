#pragma once

#include <string>

namespace kestrum {

class CJobSettings;
class RunContext;
class CTransport;
class CTransportParams;

// The node tag of a job: its two-digit database id and "M" on the master,
// "S" on a slave ("01M").
std::string NodeTag(const CJobSettings& settings);
// The file prefix of a node tag: "kst" + tag + "." ("kst01M.").
std::string FilePrefix(const std::string& tag);
// The letter that ends the partner's cabinets: "S" on the master, "M" on a
// slave.
std::string PartnerLetter(const CJobSettings& settings);

// A transport action's work: by the job's trigger kind a send (export the
// changed rows, pack and place the cabinet) or a receive (fetch and unpack
// the partner's cabinets and apply them one by one); any other kind answers
// 1 and logs nothing. Every step and every error of the data layer or the
// transport is logged with the job's id. Answers 0 when the send or
// receive succeeded, 1 otherwise.
int RunInterchange(RunContext& job, CTransport& transport, const CTransportParams& params);

}  // namespace kestrum
