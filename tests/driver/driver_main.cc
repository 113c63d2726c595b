// kestrum_test_driver: makes, copies and runs job-set documents through the
// job manager, for the end-to-end tests and scripts/demo.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/engine_host.h"
#include "data/vo_db_exp.h"
#include "driver/running_engine.h"
#include "engine/job/job.h"
#include "engine/node/trigger_kind.h"
#include "platform/sqlite_tuning.h"
#include "platform/text_field.h"

namespace kestrum {
namespace {

// Ten minutes in milliseconds (600000). Run hands the full limit to each step, so a command with
// three steps may wait up to half an hour in all.
constexpr int kRunTimeoutMs = 10 * 60 * 1000;

const char kUsage[] =
    "usage:\n"
    "  kestrum_test_driver run DOCUMENT JOB:send|receive [JOB:send|receive ...]\n"
    "      Loads DOCUMENT as the console does, then runs each named job (by id)\n"
    "      through the job manager, one after the other, waiting for each run.\n"
    "      Stops at the first run that fails and exits with 1.\n"
    "  kestrum_test_driver copy DOCUMENT OUTPUT\n"
    "      Loads DOCUMENT and saves the job set to OUTPUT.\n"
    "  kestrum_test_driver make DOCUMENT [--log FILE] JOB...\n"
    "      Writes a new job set with one File Transport job per JOB:\n"
    "        --job ID [--name NAME] --database-id NN [--master] [--database-type 0|1|2]\n"
    "        --dsn DATA_SOURCE (for type 1: the database file's path; for type 2: an\n"
    "        initialization string such as Provider=PostgreSQL;Data Source=HOST;Initial Catalog=DB)\n"
    "        [--user NAME] [--password TEXT] --dir LOCAL_EXCHANGE_DIRECTORY\n"
    "        [--id-index PATH] --mailbox DIRECTORY [--table NAME]...\n"
    "      Without --table the job takes every replicable table of its database,\n"
    "      read through its database link. --log names the activity log file\n"
    "      (default: log1.txt in the temporary directory).\n"
    "Exit status: 0 done, 1 a run failed, 2 bad arguments or documents.\n"
    "The registry store is $KESTRUM_REGISTRY; ODBC data sources come from\n"
    "$ODBCSYSINI and $ODBCINI as usual.\n";

// Answers 2, the exit status for bad arguments, so that callers can write "return Usage(...)" and
// end the command there. The reason comes first, then the whole usage text.
int Usage(const std::string& why) {
  std::fprintf(stderr, "kestrum_test_driver: %s\n%s", why.c_str(), kUsage);
  return 2;
}

// Every step is parsed before the engine loads anything, so a malformed last step is refused
// before the first job has run. After that the steps run strictly in the order given, because each
// is waited for.
int Run(const std::string& document, const std::vector<std::string>& steps) {
  struct Step {
    int id;
    int kind;
    std::string text;
  };
  std::vector<Step> parsed;
  for (const std::string& step : steps) {
    // Without a colon, find gives npos: the whole step becomes the id, the kind stays empty and
    // the step is refused below. "1001:send" splits into "1001" and "send", while "1001:send:x"
    // gives the kind "send:x" and is refused too.
    const size_t colon = step.find(':');
    const std::string id = step.substr(0, colon);
    const std::string kind = colon == std::string::npos ? "" : step.substr(colon + 1);
    // Nine digits at most keep atoi within an int: 999999999 is below 2147483647. Whether the job
    // set holds such a job only shows when the step is run.
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos || id.size() > 9 ||
        (kind != "send" && kind != "receive"))
      return Usage("\"" + step + "\" is not JOB:send or JOB:receive");
    parsed.push_back({std::atoi(id.c_str()), kind == "send" ? kTriggerSend : kTriggerReceive, step});
  }
  EngineHost engine;
  if (Status st = engine.Load(document); !st.ok()) {
    std::fprintf(stderr, "kestrum_test_driver: %s\n", st.message().c_str());
    return 2;
  }
  engine.Start();
  for (const Step& step : parsed) {
    Result<int> r = engine.RunAndWait(step.id, step.kind, kRunTimeoutMs);
    // An error here means that no run result was obtained, so its own message is printed. A run
    // that ended badly is a result other than 0, handled below with a pointer to the activity log.
    // Both exit with 1.
    if (!r.ok()) {
      std::fprintf(stderr, "kestrum_test_driver: %s: %s\n", step.text.c_str(), r.status().message().c_str());
      return 1;
    }
    std::printf("%s: %s\n", step.text.c_str(), *r == 0 ? "succeeded" : "failed");
    // Shows the line at once when stdout is a pipe or a file, before the next run starts or the
    // failure text goes to stderr.
    std::fflush(stdout);
    if (*r != 0) {
      std::fprintf(stderr, "kestrum_test_driver: see the activity log %s\n", engine.LogPath().c_str());
      return 1;
    }
  }
  return 0;
}

// The engine is loaded but not started, since no job has to run. Save is tried only after a good
// Load, so an unreadable DOCUMENT never touches OUTPUT, and one message serves both failures.
int Copy(const std::string& document, const std::string& output) {
  EngineHost engine;
  Status st = engine.Load(document);
  if (st.ok()) st = engine.Save(output);
  if (!st.ok()) {
    std::fprintf(stderr, "kestrum_test_driver: %s\n", st.message().c_str());
    return 2;
  }
  return 0;
}

// One --job of "make" as given.
struct JobSpec {
  int id = 0;
  // An empty text means that the option was not given. MakeJob fills in the name and the id-index
  // path, the user and password are passed on empty, and Make refuses the job when one of the
  // others is missing.
  std::string name, databaseId, dsn, user, password, dir, idIndex, mailbox;
  bool master = false;
  int databaseType = 0;
  std::vector<std::string> tables;
};

// Builds the job first and then fills its table list in one of two ways: from the names given,
// without opening the database, or by reading the database through the job's own link.
Result<std::shared_ptr<CJob>> MakeJob(const JobSpec& spec) {
  test::FileTransportJobSpec made;
  made.id = spec.id;
  made.name = spec.name.empty() ? "Job " + std::to_string(spec.id) : spec.name;
  made.databaseId = spec.databaseId;
  made.dsn = spec.dsn;
  made.user = spec.user;
  made.password = spec.password;
  made.localDir = spec.dir;
  // The default index lies inside the exchange directory: "/data/a" gives "/data/a/kestrum.st".
  made.idIndexPath = spec.idIndex.empty() ? spec.dir + "/kestrum.st" : spec.idIndex;
  made.mailbox = spec.mailbox;
  made.master = spec.master;
  made.databaseType = spec.databaseType;
  Result<std::shared_ptr<CJob>> made_job = test::MakeFileTransportJob(made);
  if (!made_job.ok()) return made_job;
  std::shared_ptr<CJob> job = *made_job;

  // The list was created by MakeFileTransportJob and belongs to the job, so filling it here fills
  // the job that is returned.
  CTableList* tables = job->GetTableList();
  if (!spec.tables.empty()) {
    for (const std::string& name : spec.tables) {
      if (!tables->Add(UpperCaseName(name), 1, 2))
        return Status::Error("the table \"" + name + "\" is named twice or its name is too long");
    }
    return job;
  }
  try {
    job->OpenDBLink();
    // The result is kept and judged only after the link is closed, so a failed read does not leave
    // the link open.
    const int r = job->ReadTables();
    job->CloseDBLink();
    if (r != 0) return Status::Error("the tables of " + spec.dsn + " cannot be read");
  } catch (const CvoDBExp& e) {
    // A throw skips the close above, so the link is closed here before the error is answered.
    job->CloseDBLink();
    return Status::Error(e.Text());
  }
  if (tables->GetCount() == 0) return Status::Error(spec.dsn + " has no table with VOREPL_ID and VOREPL_UPD");
  return job;
}

// Arguments are read from left to right, and an option applies to the latest --job before it. The
// document is saved only after every job was built, so a failing job leaves no new document,
// though exchange directories already made stay.
int Make(const std::string& document, const std::vector<std::string>& args) {
  std::string logFile;
  std::vector<JobSpec> specs;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    // The one option without a value, so it is handled before the check that a value follows.
    if (flag == "--master") {
      if (specs.empty()) return Usage("--master comes after --job");
      specs.back().master = true;
      continue;
    }
    if (i + 1 >= args.size()) return Usage(flag + " needs a value");
    // Takes the next argument as the value whatever it looks like, and moves the index past it:
    // "--name --dsn" names the job "--dsn".
    const std::string& value = args[++i];
    if (flag == "--log") {
      logFile = value;
      continue;
    }
    if (flag == "--job") {
      // Four digits at most keep atoi in range. The limits themselves are checked after the loop:
      // "999" passes here and is refused there.
      if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos || value.size() > 4)
        return Usage("the job id \"" + value + "\" is not a number from 1000 to 1999");
      specs.push_back(JobSpec{});
      specs.back().id = std::atoi(value.c_str());
      continue;
    }
    if (specs.empty()) return Usage(flag + " comes after --job");
    JobSpec& spec = specs.back();
    if (flag == "--name") spec.name = value;
    else if (flag == "--database-id") spec.databaseId = value;
    else if (flag == "--dsn") spec.dsn = value;
    else if (flag == "--database-type") {
      if (value != "0" && value != "1" && value != "2")
        return Usage("the database type \"" + value + "\" is not 0, 1 or 2");
      spec.databaseType = value[0] - '0';
    }
    else if (flag == "--user") spec.user = value;
    else if (flag == "--password") spec.password = value;
    else if (flag == "--dir") spec.dir = value;
    else if (flag == "--id-index") spec.idIndex = value;
    else if (flag == "--mailbox") spec.mailbox = value;
    else if (flag == "--table") spec.tables.push_back(value);
    else return Usage("unknown option " + flag);
  }
  if (specs.empty()) return Usage("make needs at least one --job");
  // The required options can only be checked once all arguments are read, as they may follow --job
  // in any order. Nothing has been written to disk yet.
  for (const JobSpec& spec : specs) {
    if (spec.id < 1000 || spec.id > 1999) return Usage("job ids run from 1000 to 1999");
    if (spec.databaseId.size() != 2 || spec.dsn.empty() || spec.dir.empty() || spec.mailbox.empty())
      return Usage("job " + std::to_string(spec.id) + " needs --database-id NN, --dsn, --dir and --mailbox");
  }

  EngineHost engine;
  if (!logFile.empty()) {
    if (Status st = engine.SetLogFile(logFile); !st.ok()) return Usage(st.message());
  }
  for (const JobSpec& spec : specs) {
    // A job added in the console gets its local exchange directory made.
    std::error_code ec;
    // A directory that exists already is no error, and the error_code overload reports failures in
    // ec instead of throwing.
    std::filesystem::create_directories(spec.dir, ec);
    if (ec) {
      std::fprintf(stderr, "kestrum_test_driver: cannot make %s: %s\n", spec.dir.c_str(), ec.message().c_str());
      return 2;
    }
    Result<std::shared_ptr<CJob>> job = MakeJob(spec);
    if (!job.ok()) {
      std::fprintf(stderr, "kestrum_test_driver: job %d: %s\n", spec.id, job.status().message().c_str());
      return 2;
    }
    engine.manager().AddJob(*job);
  }
  if (Status st = engine.Save(document); !st.ok()) {
    std::fprintf(stderr, "kestrum_test_driver: %s\n", st.message().c_str());
    return 2;
  }
  return 0;
}

int Main(int argc, char** argv) {
  TuneSqliteForThisProcess();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("no command given");
  const std::string command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // The counts include the command itself: "run" needs a document and at least one step, so 3.
  // "make" with a document alone is let through, and Make then asks for a --job.
  if (command == "run" && args.size() >= 3) return Run(args[1], {args.begin() + 2, args.end()});
  if (command == "copy" && args.size() == 3) return Copy(args[1], args[2]);
  if (command == "make" && args.size() >= 2) return Make(args[1], {args.begin() + 2, args.end()});
  return Usage("unknown command or wrong number of arguments");
}

}  // namespace
}  // namespace kestrum

int main(int argc, char** argv) { return kestrum::Main(argc, argv); }
