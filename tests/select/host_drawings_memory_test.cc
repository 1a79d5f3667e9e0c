// The search of the modern command line's PATHs on a host held in memory: the order is the
// search's own whatever order the host lists a folder in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/memory_host.h"
#include "select/host_drawings.h"

namespace {

std::vector<std::string> Found(const std::vector<std::string>& paths, bool includeBackups) {
  std::vector<std::string> found;
  for (const HostDrawing& drawing : FindHostDrawings(paths, includeBackups).drawings) {
    found.push_back(drawing.path);
  }
  return found;
}

TEST(HostDrawingsOnMemoryHost, ByteOrderDepthFirstWhateverTheHostsOrder) {
  MemoryHost host;
  host.AddFile("/p/b.DWG");
  host.AddFolder("/p/a");
  host.AddFile("/p/a/z.dwg");
  host.AddFile("/p/B.dwg");
  host.AddFile("/p/.hidden.dwg");
  host.AddFile("/p/old.bak");
  host.AddFile("/p/notes.txt");
  host.AddFile("/p/c.Dwg");
  host.AddFolder("/p/.git");
  host.AddFile("/p/.git/x.dwg");
  UseHost(&host);
  EXPECT_EQ(Found({"/p"}, false),
            (std::vector<std::string>{"/p/B.dwg", "/p/a/z.dwg", "/p/b.DWG", "/p/c.Dwg"}));
  EXPECT_EQ(Found({"/p"}, true), (std::vector<std::string>{"/p/B.dwg", "/p/a/z.dwg", "/p/b.DWG",
                                                           "/p/c.Dwg", "/p/old.bak"}));
  // A file named and found again in a folder is taken once, where it came first.
  EXPECT_EQ(Found({"/p/c.Dwg", "/p/a"}, false),
            (std::vector<std::string>{"/p/c.Dwg", "/p/a/z.dwg"}));
  EXPECT_EQ(Found({"/p/a/z.dwg", "/p/a"}, false), (std::vector<std::string>{"/p/a/z.dwg"}));
  EXPECT_TRUE(FindHostDrawings({"/p/none.dwg"}).pathMissing);
  UseHost(nullptr);
}

}  // namespace
