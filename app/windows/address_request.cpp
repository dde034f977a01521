#include "app/windows/address_request.h"

#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include <QCoreApplication>
#include <QMetaObject>

#include "sys/worker.h"

namespace {

// The request whose answer is wanted; window thread only.
struct Pending {
  std::uint64_t number = 0;  // 0: none
  WorkerHandle worker;
  AddressArrived arrived;
};

Pending& Current() {
  static Pending pending;
  return pending;
}

std::uint64_t lastNumber = 0;

// On the window thread: hands the answer of request `number` over, unless it was superseded.
void Arrive(std::uint64_t number, const ResolvedAddress& resolved) {
  Pending& current = Current();
  if (current.number == 0 || current.number != number) return;
  const AddressArrived arrived = std::exchange(current.arrived, {});
  current = Pending{};
  if (arrived) arrived(resolved);
}

}  // namespace

void StartAddressRequest(const SiteProfile& profile, std::string pageAddress, std::string bookName,
                         AddressArrived arrived) {
  StopAddressRequest();
  const std::uint64_t number = ++lastNumber;
  Current().number = number;
  Current().arrived = std::move(arrived);
  // The worker gets copies of all it reads, and its answer goes to the window thread as a
  // queued call: it never touches a window.
  Current().worker =
      StartWorker([profile, pageAddress, bookName, number](int, const std::atomic<bool>& stop) {
        // ResolveAddress turns a page that does not fit into its failure; what is left to
        // allocate here is small, and without it there is nothing to say the answer with.
        try {
          auto resolved = std::make_shared<const ResolvedAddress>(
              ResolveAddress(profile, pageAddress, bookName, &stop));
          if (QCoreApplication* app = QCoreApplication::instance(); app && !stop.load()) {
            QMetaObject::invokeMethod(
                app, [number, resolved] { Arrive(number, *resolved); }, Qt::QueuedConnection);
          }
        } catch (const std::bad_alloc&) {
        }
        return 0;
      });
  if (!Current().worker) Arrive(number, ResolveAddress(profile, pageAddress, bookName));
}

void StopAddressRequest() {
  Pending& current = Current();
  if (current.worker) current.worker->RequestStop();
  current = Pending{};
}

bool AddressRequestRunning() { return Current().number != 0; }
