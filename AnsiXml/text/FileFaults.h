// Test hooks of the file layer: make the next safe save fail at a chosen
// stage, to show that a failure anywhere leaves the target untouched, and make
// saves use named temporary files, as systems without unnamed ones do.
#pragma once

namespace AnsiXml {

// The stages of a safe save at which a fault can be injected.
enum class SaveStage {
    CreateTemp,  // creating the temporary file fails as on a full disk
    Write,       // the first write stops halfway, as on a full disk
    Flush,       // flushing the temporary file to the disk fails
    Replace,     // moving the temporary file over the target is denied
};

// Makes the next call of SaveFileSafely fail at that stage (one call only).
void InjectSaveFault(SaveStage stage);
// Drops a fault that no save has taken yet, and the forcing below.
void ClearSaveFaults();
// Makes every later safe save create a named temporary file, as on a system
// without unnamed ones (false: back to the system's best).
void ForceNamedTempFiles(bool force);

}  // namespace AnsiXml
