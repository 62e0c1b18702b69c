// The client's "ViewEffects" block of saved games. Until the view effects'
// shakes and fades are saved it writes and reads nothing: the block is
// present (empty) in every client save and skipped on restore.
#pragma once

class ISaveRestoreBlockHandler;

ISaveRestoreBlockHandler *GetViewEffectsSaveRestoreBlockHandler();
