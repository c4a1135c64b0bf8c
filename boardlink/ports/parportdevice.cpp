/*
 * Claims a kernel parallel port through its ppdev device file and moves single register values
 * through its ioctls, turning each failed step into a line that names the cause and a remedy.
 * ParportDevice makes its system calls through a ParportKernel, which LinuxParportKernel
 * implements with the real calls. open() must succeed before write() and read() reach the port,
 * and close() releases the claim before closing the descriptor. ParportHolders reads the proc tree
 * to name whoever else holds a port.
 */
#include "boardlink/ports/parportdevice.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace boardlink {

namespace {

constexpr std::uint8_t kEmptyBus = 0xFF;

class LinuxParportKernel : public ParportKernel {
public:
    // open reports failure as a negative errno value and ioctl as a positive one or 0;
    // ParportDevice::open negates the first back.
    int open(const std::string& path) override {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        return fd >= 0 ? fd : -errno;
    }
    int ioctl(int fd, unsigned long request, void* argument) override {
        return ::ioctl(fd, request, argument) == 0 ? 0 : errno;
    }
    void close(int fd) override { ::close(fd); }
    std::string fileGroup(const std::string& path) override {
        struct stat info {};
        // A file stat cannot read gives an empty group; a gid without a name is given as its
        // number.
        if (::stat(path.c_str(), &info) != 0) return {};
        const group* owner = getgrgid(info.st_gid);
        return owner ? owner->gr_name : std::to_string(info.st_gid);
    }
    std::string userName() override {
        const passwd* user = getpwuid(getuid());
        return user ? user->pw_name : "$USER";
    }
};

}  // namespace

std::unique_ptr<ParportKernel> MakeLinuxParportKernel() {
    return std::make_unique<LinuxParportKernel>();
}

// Lists the entries of procDir/parportN/devices other than active, sorted. A missing directory
// gives an empty list, since the error goes to the error_code instead of an exception. Example:
// entries active, ppdev0 and lp give lp, ppdev0.
std::vector<std::string> ParportHolders(const std::string& procDir, int index) {
    std::vector<std::string> names;
    std::error_code error;
    const auto dir = std::filesystem::path(procDir) / ("parport" + std::to_string(index)) / "devices";
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        if (name != "active") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

ParportDevice::ParportDevice(ParportKernel& kernel, PortRoute route, std::string procDir)
    : kernel_(kernel), route_(std::move(route)), procDir_(std::move(procDir)) {}

ParportDevice::~ParportDevice() {
    close();
}

std::string ParportDevice::failure(int error, const char* step) const {
    const std::string& device = route_.device;
    switch (error) {
        case ENOENT:
        case ENODEV:
            return "no parallel-port device " + device +
                   " (the kernel modules parport_pc and ppdev give it: sudo modprobe -a parport_pc ppdev)";
        case EACCES:
        case EPERM: {
            const std::string group = kernel_.fileGroup(device);
            // An empty group (stat failed) or root gets the udev hint instead of an adduser line.
            if (group.empty() || group == "root")
                return "no permission on " + device +
                       " (owned by root alone; the system's udev gives it to the "
                       "group lp: check its rules)";
            return "no permission on " + device + " (group " + group + "): sudo adduser " +
                   kernel_.userName() + " " + group + ", then log in again";
        }
        case EBUSY:
        case ENXIO: {
            // ppdev cannot register an exclusive user beside another driver, and says ENXIO for it
            // as for a port that is gone.
            if (route_.parport >= 0 &&
                !std::filesystem::exists(procDir_ + "/parport" + std::to_string(route_.parport)))
                return "the kernel has no parallel port behind " + device +
                       " (load the module that drives it: sudo modprobe parport_pc)";
            // Holders are joined with commas, so lp alone gives (lp); when none are found the
            // parenthesis is left out.
            std::string holders;
            if (route_.parport >= 0)
                for (const std::string& name : ParportHolders(procDir_, route_.parport))
                    holders += (holders.empty() ? "" : ", ") + name;
            return "the port " + device + " is held by another driver or program" +
                   (holders.empty() ? std::string() : " (" + holders + ")") +
                   ": close that program, or unload the printer driver (sudo modprobe -r lp)";
        }
        case EINTR:
            return std::string("interrupted while claiming ") + device + " (" + step + ")";
        case ENOTTY:
        case EINVAL:
            return device + " is not a parallel-port device (" + step + " refused)";
        // Any other error names the failed step with strerror's text.
        default:
            return "cannot " + std::string(step) + " " + device + " (" + std::strerror(error) + ")";
    }
}

std::string ParportDevice::open() {
    // A second open() on an open device succeeds without a new claim.
    if (isOpen()) return {};
    const int fd = kernel_.open(route_.device);
    if (fd < 0) return failure(-fd, "open");
    fd_ = fd;
    // Exclusive first: a claim of a port that someone else holds would otherwise wait for it.
    if (const int error = call(PPEXCL, nullptr)) {
        const std::string why = failure(error, "claim");
        close();
        return why;
    }
    if (const int error = call(PPCLAIM, nullptr)) {
        const std::string why = failure(error, "claim");
        close();
        return why;
    }
    // claimed_ is set only after both requests succeed, so when a claim fails, close() closes just
    // the descriptor and releases nothing.
    claimed_ = true;
    return {};
}

void ParportDevice::close() {
    if (fd_ < 0) return;
    if (claimed_) call(PPRELEASE, nullptr);
    claimed_ = false;
    kernel_.close(fd_);
    fd_ = -1;
}

int ParportDevice::call(unsigned long request, void* argument) {
    // Calls on a closed device fail with EBADF, so a write() or read() after a failed open()
    // reaches nothing.
    if (fd_ < 0) return EBADF;
    // The retry runs only while claimed_ is set: an EINTR during PPEXCL or PPCLAIM in open() comes
    // back as a failure with the interrupted message.
    int error;
    // The register ioctls never sleep; a signal arriving meanwhile only asks for the call again.
    do error = kernel_.ioctl(fd_, request, argument);
    while (error == EINTR && claimed_);
    return error;
}

void ParportDevice::write(unsigned reg, std::uint8_t value) {
    unsigned char byte = value;
    // Only data and control are written; a write to status, or to any other reg, is dropped.
    if (reg == Data)
        call(PPWDATA, &byte);
    else if (reg == Control)
        call(PPWCONTROL, &byte);
}

std::uint8_t ParportDevice::read(unsigned reg) {
    unsigned char byte = kEmptyBus;
    // Any reg other than data or status reads the control register; a failed request reads as the
    // empty bus.
    const unsigned long request = reg == Data ? PPRDATA : reg == Status ? PPRSTATUS : PPRCONTROL;
    if (call(request, &byte) != 0) return kEmptyBus;
    return byte;
}

}  // namespace boardlink
