/*
 * Ties the tables of strings, objects, classes and calls into one Host and publishes it through a
 * single atomic pointer. Each New method makes an object, gives the object table ownership of it
 * under an address, and returns a Reference for that address. Problems gathers what the tables
 * have to report at the moment it is asked.
 */
#include "emulated_host/host.h"

#include <atomic>
#include <stdexcept>

namespace emulated_host {

namespace {

std::atomic<Host *> current{nullptr};

HostOptions Checked(HostOptions options) {
  // 24 passes; 20 fails the remainder test. A negative offset is refused even when it is a
  // multiple of 8, such as -8.
  if (options.dataOffset < 0 || options.dataOffset % 8 != 0) {
    throw std::invalid_argument("the data offset must be a multiple of 8, not " + std::to_string(options.dataOffset));
  }
  return options;
}

}  // namespace

// The options are checked while the first member is initialised, so a bad offset throws before
// anything else is built.
Host::Host(HostOptions options)
    : options_(Checked(options)),
      strings_(problems_),
      objects_(problems_),
      classes_(problems_, options_.version, options_.dataOffset) {
  Host *none = nullptr;
  // Installed last, when every member is ready to serve. If another Host holds the place, the
  // exchange leaves it there, and since this constructor throws, the destructor that would clear
  // the pointer does not run.
  if (!current.compare_exchange_strong(none, this)) {
    throw std::logic_error("another emulated Host is alive; only one may serve the plugin at a time");
  }
}

// The body runs before the members are destroyed, so Current() already gives null while the tables
// are being taken down.
Host::~Host() { current.store(nullptr); }

Host *Host::Current() { return current.load(); }

Reference<FolderItem> Host::NewFolderItem(std::filesystem::path path, PathAnswer answer) {
  auto item = std::make_unique<FolderItem>(std::move(path), answer);
  // The plain pointer is taken first because the next statement moves the unique_ptr into the
  // table.
  FolderItem *object = item.get();
  objects_.Add(object, std::move(item), "FolderItem", object->PathBytes());
  return {objects_, object, object};
}

Reference<StreamWriter> Host::NewStreamWriter(StreamWriter::Forward forward) {
  auto writer = forward ? std::make_unique<StreamWriter>(std::move(forward)) : std::make_unique<StreamWriter>();
  StreamWriter *object = writer.get();
  objects_.Add(object, std::move(writer), "StreamWriter");
  return {objects_, object, object};
}

Reference<PlainObject> Host::NewPlainObject() {
  auto plain = std::make_unique<PlainObject>();
  PlainObject *object = plain.get();
  objects_.Add(object, std::move(plain), "Object");
  return {objects_, object, object};
}

Reference<Instance> Host::NewInstance(const RegisteredClass &registered) {
  auto instance = std::make_unique<Instance>(registered);
  Instance *object = instance.get();
  // Entered under the address of the object's memory, not of the Instance: that memory is what the
  // plugin's routines are given and hand back.
  objects_.Add(object->Object(), std::move(instance), registered.Name());
  Reference<Instance> reference{objects_, object, object->Object()};
  // Registered first, so that a constructor that calls back with the object finds it.
  object->Construct();
  return reference;
}

std::vector<std::string> Host::Problems() const {
  std::vector<std::string> problems = problems_.List();
  // Leftovers go into this copy only, not into the log, so a string still in use at one call is
  // not reported at a later one if it has been released by then.
  for (std::string &leftover : strings_.Leftovers()) problems.push_back(std::move(leftover));
  for (std::string &leftover : objects_.Leftovers()) problems.push_back(std::move(leftover));
  return problems;
}

std::string Host::ProblemReport() const {
  std::string report;
  for (const std::string &problem : Problems()) report += problem + "\n";
  return report;
}

}  // namespace emulated_host
