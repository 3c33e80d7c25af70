# The rooms of src/ and what each may include: the table that
# check_includes.cmake holds every include of src/ to, and from which
# room_targets.cmake makes each room's include path.
#
# Rooms are listed from the bottom up, and a room may use only rooms listed
# above it, so that no two rooms include each other, even by way of a third.
# A room may include its own headers, those of the rooms it uses, and those
# that these use in turn. A room may lie inside another's folder
# ("cli/options" inside "cli"): a file or an include belongs to the room of
# the longest folder that holds it. Tests, benchmarks and fuzzers may include anything.
set(YENC_ROOMS
  kernel32
  linux_kernel32
  host
  kernels
  contract
  encoder
  decoder
  plugin
  emulated_host
  cli/reporting
  cli/options
  cli/interrupts
  cli/sources
  cli/outputs
  cli/running
  cli)

set(YENC_ROOM_USES_kernel32 "")
set(YENC_ROOM_USES_linux_kernel32 kernel32)
set(YENC_ROOM_USES_host kernel32)
set(YENC_ROOM_USES_kernels "")
set(YENC_ROOM_USES_contract "")
set(YENC_ROOM_USES_encoder kernels host contract)
set(YENC_ROOM_USES_decoder kernels host contract)
set(YENC_ROOM_USES_plugin encoder decoder host contract)
set(YENC_ROOM_USES_emulated_host contract)
set(YENC_ROOM_USES_cli/reporting contract)
set(YENC_ROOM_USES_cli/options cli/reporting)
set(YENC_ROOM_USES_cli/interrupts cli/reporting)
set(YENC_ROOM_USES_cli/sources cli/options cli/interrupts cli/reporting contract)
set(YENC_ROOM_USES_cli/outputs cli/options cli/interrupts cli/reporting)
set(YENC_ROOM_USES_cli/running cli/sources cli/outputs emulated_host contract)
set(YENC_ROOM_USES_cli cli/running)

# Single includes allowed against the table, as "file: include". Each must
# still be in use, or the check fails so that it gets deleted.
set(YENC_ROOM_EXCEPTIONS)
