// Cost of the terminal's link protocols: every message pays a full key
// schedule (768 swap steps for NIV, 1536 for KSA, 2304 for KSA3) plus one
// keystream step per payload byte.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/terminal/qd_protocol.h"
#include "core/terminal/vmpc.h"

using namespace qde::terminal;

namespace {

// Overload resolution picks the matching PROTOCOL_ constant from the template's type, so
// BM_Frame64 passes build_frame the index that fits its Protocol.
int index_of(const QD_vmpc_noiv_prot&) { return PROTOCOL_VMPC_NIV; }
int index_of(const QD_vmpc_prot&) { return PROTOCOL_VMPC_KSA; }
int index_of(const QD_vmpc_ksa3_prot&) { return PROTOCOL_VMPC_KSA3; }

template <class Protocol>
void BM_Frame64(benchmark::State& state) {
  // Both ends get the same 16-byte key, so each iteration both builds a frame and receives it with
  // matching keys.
  Protocol sender, receiver;
  std::memset(sender.key, 0x5A, 16);
  std::memset(receiver.key, 0x5A, 16);
  const ByteList payload(64, 0x41);
  const int protocol = index_of(sender);
  ByteList frame, out;
  for (auto _ : state) {
    // Each iteration starts again from the 64-byte payload, so every measured frame carries the
    // same input.
    frame = payload;
    build_frame(protocol, sender, frame);
    // Emptied each round so out holds only this frame's received bytes.
    out.clear();
    receive_bytes(receiver, frame.data(), frame.size(), out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());  // frames built and received
}
BENCHMARK_TEMPLATE(BM_Frame64, QD_vmpc_noiv_prot);
BENCHMARK_TEMPLATE(BM_Frame64, QD_vmpc_prot);
BENCHMARK_TEMPLATE(BM_Frame64, QD_vmpc_ksa3_prot);

void BM_KeySchedule(benchmark::State& state, bool use_iv, bool ksa3) {
  std::uint8_t key[16], iv[16];
  std::memset(key, 0x5A, 16);
  std::memset(iv, 0xA5, 16);
  for (auto _ : state) {
    vmpc_init_key(key, 16, iv, 16, use_iv, ksa3);
    benchmark::DoNotOptimize(vmpc_state().P);
  }
  // The bools add as 0 or 1: NIV 768 × 1, KSA 768 × 2 = 1536, KSA3 768 × 3 = 2304 swap steps per
  // iteration.
  state.SetItemsProcessed(state.iterations() * 768 * (1 + use_iv + ksa3));  // swap steps
}
BENCHMARK_CAPTURE(BM_KeySchedule, NIV_768_steps, false, false);
BENCHMARK_CAPTURE(BM_KeySchedule, KSA_1536_steps, true, false);
BENCHMARK_CAPTURE(BM_KeySchedule, KSA3_2304_steps, true, true);

void BM_Keystream(benchmark::State& state) {
  std::uint8_t key[16], iv[16];
  std::memset(key, 0x5A, 16);
  std::memset(iv, 0xA5, 16);
  // The key is set once outside the loop, so the timed loop measures vmpc_crypt alone.
  vmpc_init_key(key, 16, iv, 16, true, false);
  ByteList buf(static_cast<std::size_t>(state.range(0)), 0);
  for (auto _ : state) {
    vmpc_crypt(buf.data(), buf.size());
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
// 64 bytes matches one frame's payload; 65536 shows the rate on a large buffer.
BENCHMARK(BM_Keystream)->Arg(64)->Arg(65536);

}  // namespace

BENCHMARK_MAIN();
