// The client's "ViewEffects" block of saved games: the view effects' fades
// and shakes (CViewEffects::SaveState). Its header data are one 16-bit
// version number, 2; a block of any other version is skipped whole on
// restore, leaving the current fades and shakes as they are.
#pragma once

class ISaveRestoreBlockHandler;

ISaveRestoreBlockHandler *GetViewEffectsSaveRestoreBlockHandler();
