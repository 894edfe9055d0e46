#pragma once

#include "Client/Private/SettingsKinds.h"

// The members of settings.json, each named once:
//
//   KEY(Key, field, Kind, initial)
//
// the member's name in the file, the field of Settings::Values that holds it,
// its kind (settings_kinds) and its default. A load reads them in the order of
// the rows; a save writes every row (the file lists them in byte order of
// their names).
#define VELMORA_SETTINGS_KEYS(KEY)                                                                                  \
    KEY(Ge_LockHotkeyEnabled, lockHotkeyEnabled, Boolean, true)                                                     \
    KEY(Ge_InventoryHotkeyEnabled, inventoryHotkeyEnabled, Boolean, true)                                           \
    KEY(Ui_SpeedometerType, speedometerType, Integer, 1)                                                            \
    KEY(Ui_ShowHotKeys, showHotkeys, Boolean, true)                                                                 \
    KEY(Vc_CaptureVolume, captureVolume, Float, 1.0f)                                                               \
    KEY(Vc_PlaybackVolume, playbackVolume, Float, 1.0f)                                                             \
    KEY(Vc_Hotkey, voiceHotkey, Integer, 90 /* Z */)                                                                \
    KEY(Vc_IconPosX, iconX, Float, 0.12f)                                                                           \
    KEY(Vc_IconPosY, iconY, Float, 0.7f)                                                                            \
    KEY(Vc_PlayersVolumes, playersVolumes, VolumesByName, {})                                                       \
    KEY(Vc_MutedPlayers, mutedPlayers, NameSet, {})
