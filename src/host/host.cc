// The operating system's host: each call goes to the host service of this host
// (<service>_posix.cc or <service>_windows.cc).
#include "host/host.h"

#include "host/drive.h"

namespace {

class OperatingSystemHost final : public Host {
 public:
  bool StatusOf(const std::string& hostPath, HostStatus* status) override {
    return HostStatusOf(hostPath, status);
  }
  bool ListDirectory(const std::string& hostPath, std::vector<HostDirectoryName>* names) override {
    return ListHostDirectory(hostPath, names);
  }
  bool VisitDirectory(const std::string& hostPath,
                      const std::function<void(HostDirectoryName&&)>& take) override {
    return VisitHostDirectory(hostPath, take);
  }
  bool IsRoot(const std::string& hostPath) override { return IsHostRoot(hostPath); }
  int64_t ClockNanoseconds() override { return HostClockNanoseconds(); }
  bool FileIdentityOf(const std::string& hostPath, HostFileIdentity* identity) override {
    return HostFileIdentityOf(hostPath, identity);
  }
  int CurrentDrive() override { return DosCurrentDrive(); }
  bool DriveStart(int drive, bool fromRoot, std::string* hostDirectory) override {
    return DosDriveStart(drive, fromRoot, hostDirectory);
  }
};

OperatingSystemHost systemHost;

/// The host in use. Set on the main thread before any DOS path is resolved (or by a test between
/// its cases), read by whichever thread resolves one.
Host* currentHost = &systemHost;

}  // namespace

Host& SystemHost() { return systemHost; }

Host& CurrentHost() { return *currentHost; }

void UseHost(Host* host) { currentHost = host != nullptr ? host : &systemHost; }
