// The client's "Physics" block of saved games. Until the client's physics
// objects are saved it writes and reads nothing: the block is present
// (empty) in every client save and skipped on restore.
#pragma once

class ISaveRestoreBlockHandler;

ISaveRestoreBlockHandler *GetPhysSaveRestoreBlockHandler();
