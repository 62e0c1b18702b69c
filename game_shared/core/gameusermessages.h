// The game's user messages: the list both game libraries register, in the
// same order and with the same sizes, so that a message's index means the
// same message on both sides.
#pragma once

// Registers the game's 26 messages with the library's registry
// (g_pUserMessageRegistry): "Geiger" is index 0, "GameMessage" index 25.
// Runs once, at library load, before any message can be sent.
void RegisterUserMessages();
