#pragma once

namespace kestrum::console {

// The console's own command ids. wxWidgets asserts on ids at or above
// 0x7FFF, so the job commands live in a block of their own below it; File,
// Exit and About use the toolkit's standard ids.
enum CommandId : int {
  kCmdRun = 22773,  // run with trigger kind 2; no menu item carries it
  kCmdStop = 22774,
  kCmdProperties = 22775,
  kCmdRestore = 22778,
  kCmdAdd = 22779,
  kCmdRemove = 22780,
  kCmdActivate = 22782,
  kCmdProcessing = 22783,
  kCmdSend = 22793,
  kCmdReceive = 22794,
  kCmdViewToolbar = 22800,
  kCmdViewStatusBar = 22801,
  kCmdNextPane = 22802,
  kCmdPreviousPane = 22803,
};

}  // namespace kestrum::console
