// The filter machine: parses filter byte code once into commands with resolved
// operands and runs them over a block placed in its 256 KiB memory.
//
// Every memory operand address is masked with 0x3FFFF and the memory has four
// bytes of slack, so no program can address outside it. Standard programs are
// recognised at parse time (length and CRC-32) and become a single `native`
// command.
#pragma once
#include <cstdint>

#include "unpack/filter_bit_reader.hpp"
#include "unpack/filter_program.hpp"

constexpr int32_t kFilterBudget = 25000000;

class FilterMachine {
 public:
  FilterMachine() = default;
  ~FilterMachine();
  FilterMachine(const FilterMachine&) = delete;
  FilterMachine& operator=(const FilterMachine&) = delete;

  // Allocates the memory (zero-filled) on first use; later calls keep it.
  void EnsureMemory();
  bool HasMemory() const { return Memory != nullptr; }

  void Parse(const uint8_t* code, uint32_t length, FilterProgram& program);
  // Runs a queued entry; leaves the output position and size in it.
  void Run(FilterEntry& entry, int64_t produced);
  void SetMemory(uint32_t address, const uint8_t* data, uint32_t size);

  // Runs the commands from the registers and memory as they are. False when the
  // budget ran out.
  bool Execute(FilterProgram& program);

  // Commands (and taken jumps) one run may execute before it is given up.
  // Fuzz targets lower it so that endless programs end quickly.
  int32_t Budget = kFilterBudget;

  uint8_t* Memory = nullptr;
  // R[0..7]; R[8] stays 0 and serves absolute memory operands.
  uint32_t R[9] = {};
  uint32_t Flags = 0;

 private:
  void ReadOperand(FilterOperand& op, bool byteMode);
  FilterBitReader reader_;
};

constexpr uint32_t kFlagCarry = 0x00000001;
constexpr uint32_t kFlagZero = 0x00000002;
constexpr uint32_t kFlagSign = 0x80000000;
