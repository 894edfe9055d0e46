/*
 * Holds SA:MP's messages in Russian, 44 rows in all. Each row pairs a samp::message_sites entry,
 * which gives per-build offsets of the places in samp.dll that use the message, with the UTF-32
 * text that replaces it. Rows exposes them as a span in table order. SampTranslationPatch walks
 * that order and numbers rows from 1 in its log. It skips any row whose offsets are all 0 for the
 * running build and converts each remaining text to the ANSI code page before writing it to
 * samp.dll.
 */
#include "Client/Private/Patches/SampTranslationTable.h"

#include <array>

namespace samp_translation
{
    namespace
    {
        namespace sites = samp::message_sites;

        // TranslationRow holds a reference, so the count 44 must equal the number of rows written;
        // with a row missing the array would not compile, since that row would have no sites to
        // bind. Reordering rows changes the numbers the patch logs. The braced codes, the ~r~
        // markers and the % placeholders are part of the text SA:MP processes, so an edit must
        // keep them in the same order and kind. The vehicle label is adjacent literals joined into
        // one string, with \n line breaks and no leading blank.
        const std::array<TranslationRow, 44> kRows = {{
            {sites::kWorldBoundary, U" Держитесь в пределах ~r~мировой границы"},
            {sites::kConnecting, U" Подключение к {6AB1FF}%s:%d"},
            {sites::kEncryptionFailed, U" Не удалось инициализировать шифрование"},
            {sites::kBanned, U" Вы заблокированы на данном сервере"},
            {sites::kConnected, U" Успешное подключение"},
            {sites::kServerFull, U" Сервер полон. Переподключение..."},
            {sites::kServerClosedConnection, U" Сервер закрыл соединение"},
            {sites::kWrongPassword, U" Неверный пароль от сервера"},
            {sites::kServerNotResponding, U" Сервер не отвечает. Переподключение..."},
            {sites::kAfkStatusOff, U" Отображение AFK-статуса игроков отключено"},
            {sites::kAfkStatusOn, U" Отображение AFK-статуса игроков включено"},
            {sites::kServerRestarting, U" Сервер перезагружается"},
            {sites::kConnectionLostReconnecting, U" Потеряно подключение к серверу. Переподключение..."},
            {sites::kConnectionLost, U" Потеряно подключение к серверу"},
            {sites::kJoiningGame, U" {6AB1FF}Подключено. {FFFFFF}Входим в игру..."},
            {sites::kRejectedNoSlot, U" ПОДКЛЮЧЕНИЕ ОТКЛОНЕНО: Не удалось выделить слот для игрока"},
            {sites::kRejectedModVersion, U" ПОДКЛЮЧЕНИЕ ОТКЛОНЕНО: Неверная версия мода"},
            {sites::kAltF4ToQuit, U" Используйте Alt+F4 чтобы выйти из игры"},
            {sites::kNicknameCharacters,
             U" Пожалуйста, используйте в никнейме только латинские буквы, нижнее подчёркивание и цифры"},
            {sites::kNicknameLength, U" Пожалуйста, выберите другой никнейм длинной от 3 до 20 символов"},
            {sites::kRejectedNickname, U" ПОДКЛЮЧЕНИЕ ОТКЛОНЕНО: Неверный никнейм"},
            {sites::kRejectedVersion, U" ПОДКЛЮЧЕНИЕ ОТКЛОНЕНО: Неверная версия"},
            {sites::kConnectedTo, U" Подключено к {6AB1FF}%.64s"},
            {sites::kSpawnFailed, U" WARNING: Не удалось заспавнить игрока ({6AB1FF}%u{FFFFFF})"},
            {sites::kUnknownSkin, U" WARNING: Сервер установил несуществующий скин ({6AB1FF}%d{FFFFFF})"},
            {sites::kTextDrawTooLarge, U" WARNING: Текстдрав слишком большой ({6AB1FF}%u{FFFFFF})"},
            {sites::kVehicleNotRemoved, U" WARNING: Машина не была удалена ({6AB1FF}%u{FFFFFF})"},
            {sites::kAudioMessagesOn, U" Сообщения о аудио {6AB1FF}включены"},
            {sites::kAudioMessagesOff, U" Сообщения о аудио {6AB1FF}выключены"},
            {sites::kMemoryUse, U" Текущее использование памяти: {6AB1FF}%u"},
            {sites::kInterior, U" Текущий интерьер: {6AB1FF}%u"},
            {sites::kFontSizeRange, U" Введите число от {6AB1FF}-3 {FFFFFF}до {6AB1FF}5"},
            {sites::kHeadMovementOn, U" Движение голов {6AB1FF}включено"},
            {sites::kHeadMovementOff, U" Движение голов {6AB1FF}отключено"},
            {sites::kFrameLimit, U" Ограничение кадров: {6AB1FF}%u"},
            {sites::kInvalidFrameCount, U" Неверное количество кадров"},
            {sites::kVehiclePositionSaved, U" -> Позиция в машине сохранена"},
            {sites::kPositionSaved, U" -> Позиция сохранена"},
            {sites::kLinksOff, U" Отображение ссылок {6AB1FF}выключено"},
            {sites::kLinksOn, U" Отображение ссылок {6AB1FF}включено"},
            {sites::kVehicleDebugLabel, U"[ИД: %d, Тип: %d, Подтип: %d, HP: %.1f, preloaded: %u]\n"
                                        U"Дистанция: %.2fм\n"
                                        U"Макс. Пассажиров: %u\n"
                                        U"Позиция: %.3f, %.3f, %.3f\n"
                                        U"Позиция Спавна: %.3f, %.3f, %.3f"},
            {sites::kClientStarted, U" {FFFFFF}Клиент {6AB1FF}Velmora {FFFFFF}Запущен"},
            {sites::kScreenshotFailed, U" Не удалось сохранить скриншот"},
            {sites::kScreenshotSaved, U" Скриншот сохранён: {6AB1FF}sa-mp-%03i.png"},
        }};
    }

    // A span over the static array, valid for the whole process. SampTranslationPatch keeps
    // references into these rows while it writes them.
    std::span<const TranslationRow> Rows()
    {
        return kRows;
    }
}
