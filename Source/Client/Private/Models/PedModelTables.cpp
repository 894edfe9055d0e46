/*
 * Builds the name-to-value maps a ped definition is read against, each from a fixed list of names
 * numbered by position. Positions turns a list into a map that starts at a given first value, so a
 * name's place in its list is its value. Reordering a list therefore changes the values the game
 * receives. The voice lists are grouped into one table per supported voice type, indexed by the
 * voice type's own value. All maps are namespace-scope constants built during static
 * initialization.
 */
#include "Client/Private/Models/PedModelTables.h"

#include <array>
#include <string_view>

namespace ped_tables
{
    namespace
    {
        // Gives names[i] the value first + i, so with first 118 the first name gets 118 and the
        // twenty-first gets 138. A repeated name keeps its first value, because emplace leaves an
        // existing key alone.
        template <typename T, std::size_t N>
        std::unordered_map<std::string, T> Positions(const std::array<std::string_view, N>& names, T first = 0)
        {
            std::unordered_map<std::string, T> table;
            for (std::size_t i = 0; i < N; ++i)
            {
                // The sum is cast back to T, so uint8_t values stay bytes; the longest list built
                // as bytes has 14 names.
                table.emplace(names[i], static_cast<T>(first + static_cast<T>(i)));
            }
            return table;
        }

        // Voices of type GEN, numbered from 0 in this order: BBDYG1 is 0 and BBDYG2 is 1.
        constexpr std::array<std::string_view, 209> kGenVoices = {
            "BBDYG1", "BBDYG2", "BFORI", "BFOST", "BFYBE", "BFYBU", "BFYCRP", "BFYPRO", "BFYRI", "BFYST",
            "BIKDRUG", "BIKERA", "BIKERB", "BMOCD", "BMORI", "BMOSEC", "BMOST", "BMOTR1", "BMYAP", "BMYBE",
            "BMYBOUN", "BMYBOX", "BMYBU", "BMYCG", "BMYCON", "BMYCR", "BMYDJ", "BMYDRUG", "BMYMOUN", "BMYPOL1",
            "BMYPOL2", "BMYRI", "BMYST", "BYMPI", "CWFOFR", "CWFOHB", "CWFYFR1", "CWFYFR2", "CWFYHB1", "CWMOFR1",
            "CWMOHB1", "CWMOHB2", "CWMYFR", "CWMYHB1", "CWMYHB2", "DNFOLC1", "DNFOLC2", "DNFYLC", "DNMOLC1",
            "DNMOLC2", "DNMYLC", "DWFOLC", "DWFYLC1", "DWFYLC2", "DWMOLC1", "DWMOLC2", "DWMYLC1", "DWMYLC2",
            "HFORI", "HFOST", "HFYBE", "HFYPRO", "HFYRI", "HFYST", "HMORI", "HMOST", "HMYBE", "HMYCM", "HMYCR",
            "HMYDRUG", "HMYRI", "HMYST", "IMYST", "IRFYST", "IRMYST", "MAFFA", "MAFFB", "MALE01", "NOVOICE",
            "OFORI", "OFOST", "OFYRI", "OFYST", "OMOBOAT", "OMOKUNG", "OMORI", "OMOST", "OMYRI", "OMYST", "SBFORI",
            "SBFOST", "SBFYPRO", "SBFYRI", "SBFYST", "SBFYSTR", "SBMOCD", "SBMORI", "SBMOST", "SBMOTR1", "SBMOTR2",
            "SBMYCR", "SBMYRI", "SBMYST", "SBMYTR3", "SFYPRO", "SHFYPRO", "SHMYCR", "SMYST", "SMYST2", "SOFORI",
            "SOFOST", "SOFYBU", "SOFYRI", "SOFYST", "SOMOBU", "SOMORI", "SOMOST", "SOMYAP", "SOMYBU", "SOMYRI",
            "SOMYST", "SWFOPRO", "SWFORI", "SWFOST", "SWFYRI", "SWFYST", "SWFYSTR", "SWMOCD", "SWMORI", "SWMOST",
            "SWMOTR1", "SWMOTR2", "SWMOTR3", "SWMOTR4", "SWMOTR5", "SWMYCR", "SWMYHP1", "SWMYHP2", "SWMYRI",
            "SWMYST", "VBFYPRO", "VBFYST2", "VBMOCD", "VBMYCR", "VBMYELV", "VHFYPRO", "VHFYST3", "VHMYCR",
            "VHMYELV", "VIMYELV", "VWFYPRO", "VWFYST1", "VWFYWAI", "VWMOTR1", "VWMOTR2", "VWMYAP", "VWMYBJD",
            "VWMYCD", "VWMYCR", "WFOPJ", "WFORI", "WFOST", "WFYBE", "WFYBU", "WFYCRK", "WFYCRP", "WFYJG", "WFYLG",
            "WFYPRO", "WFYRI", "WFYRO", "WFYST", "WFYSTEW", "WMOMIB", "WMOPJ", "WMOPREA", "WMORI", "WMOSCI",
            "WMOST", "WMOTR1", "WMYBE", "WMYBMX", "WMYBOUN", "WMYBOX", "WMYBP", "WMYBU", "WMYCD1", "WMYCD2",
            "WMYCH", "WMYCON", "WMYCONB", "WMYCR", "WMYDRUG", "WMYGAR", "WMYGOL1", "WMYGOL2", "WMYJG", "WMYLG",
            "WMYMECH", "WMYMOUN", "WMYPLT", "WMYRI", "WMYRO", "WMYSGRD", "WMYSKAT", "WMYST", "WMYTX1", "WMYTX2",
            "WMYVA"};

        // Voices of type EMG, numbered from 0: ARMY1 is 0 and SWAT6 is 45.
        constexpr std::array<std::string_view, 46> kEmgVoices = {
            "ARMY1", "ARMY2", "ARMY3", "EMT1", "EMT2", "EMT3", "EMT4", "EMT5", "FBI2", "FBI3", "FBI4", "FBI5",
            "FBI6", "LAPD1", "LAPD2", "LAPD3", "LAPD4", "LAPD5", "LAPD6", "LAPD7", "LAPD8", "LVPD1", "LVPD2",
            "LVPD3", "LVPD4", "LVPD5", "MCOP1", "MCOP2", "MCOP3", "MCOP4", "MCOP5", "MCOP6", "PULASKI", "RCOP1",
            "RCOP2", "RCOP3", "RCOP4", "SFPD1", "SFPD2", "SFPD3", "SFPD4", "SFPD5", "SWAT1", "SWAT2", "SWAT4",
            "SWAT6"};

        // Voices of type PLAYER, numbered from 0: AG is 0 and WR2 is 19.
        constexpr std::array<std::string_view, 20> kPlayerVoices = {
            "AG", "AG2", "AR", "AR2", "CD", "CD2", "CF", "CF2", "CG", "CG2", "CR", "CR2", "PG", "PG2", "PR", "PR2",
            "WG", "WG2", "WR", "WR2"};

        // Voices of type GANG, numbered from 0: SMOKE is 32.
        constexpr std::array<std::string_view, 52> kGangVoices = {
            "BALLAS1", "BALLAS2", "BALLAS3", "BALLAS4", "BALLAS5", "BIG_BEAR", "CESAR", "DNB1", "DNB2", "DNB3",
            "DNB5", "DWAINE", "FAM1", "FAM2", "FAM3", "FAM4", "FAM5", "JIZZY", "LSV1", "LSV2", "LSV3", "LSV4",
            "LSV5", "MACCER", "MAFBOSS", "OGLOC", "RYDER", "SFR1", "SFR2", "SFR3", "SFR4", "SFR5", "SMOKE",
            "STRI1", "STRI2", "STRI4", "STRI5", "SWEET", "TBONE", "TORENO", "TRUTH", "VLA1", "VLA2", "VLA3",
            "VLA4", "VLA5", "VMAFF1", "VMAFF2", "VMAFF3", "VMAFF4", "VMAFF5", "WOOZIE"};

        // Voices of type GFD, numbered from 0: WMYPIZZ is 17.
        constexpr std::array<std::string_view, 18> kGfdVoices = {
            "BARBARA", "BMOBAR", "BMYBARB", "BMYTATT", "CATALINA", "DENISE", "HELENA", "KATIE", "MICHELLE",
            "MILLIE", "POL_ANN", "WFYBURG", "WFYCLOT", "WMYAMMO", "WMYBARB", "WMYBELL", "WMYCLOT", "WMYPIZZ"};

        // Must follow the order of kVoiceTypes (GEN, EMG, PLAYER, GANG, GFD), because VoiceTable
        // indexes this array by the voice type's value.
        const std::unordered_map<std::string, std::int32_t> kVoiceTables[kSupportedVoiceTypes] = {
            Positions<std::int32_t>(kGenVoices), Positions<std::int32_t>(kEmgVoices),
            Positions<std::int32_t>(kPlayerVoices), Positions<std::int32_t>(kGangVoices),
            Positions<std::int32_t>(kGfdVoices),
        };
    }

    // COP is 6 and MISSION8 is 31.
    const std::unordered_map<std::string, std::int32_t> kPedTypes = Positions<std::int32_t>(std::array<std::string_view, 32>{
        "PLAYER1", "PLAYER2", "PLAYER_NETWORK", "PLAYER_UNUSED", "CIVMALE", "CIVFEMALE", "COP", "GANG1", "GANG2",
        "GANG3", "GANG4", "GANG5", "GANG6", "GANG7", "GANG8", "GANG9", "GANG10", "DEALER", "MEDIC", "FIREMAN",
        "CRIMINAL", "BUM", "PROSTITUTE", "SPECIAL", "MISSION1", "MISSION2", "MISSION3", "MISSION4", "MISSION5",
        "MISSION6", "MISSION7", "MISSION8"});

    // Numbered from 118 rather than 0: MAN is 118 and SKATE is 138.
    const std::unordered_map<std::string, std::int32_t> kPedAnimGroups = Positions<std::int32_t>(
        std::array<std::string_view, 21>{"MAN", "SHUFFLE", "OLDMAN", "GANG1", "GANG2", "OLDFATMAN", "FATMAN",
                                         "JOGGER", "DRUNKMAN", "BLINDMAN", "SWAT", "WOMAN", "SHOPPING", "BUSYWOMAN",
                                         "SEXYWOMAN", "PRO", "OLDWOMAN", "FATWOMAN", "JOGWOMAN", "OLDFATWOMAN",
                                         "SKATE"},
        118);

    // The only ped flag, worth 1.
    const std::unordered_map<std::string, std::int32_t> kPedFlags = {{"BUYS_DRUGS", 1}};

    // Bit indexes 0 to 11: BICYCLE at 11 sets 2048, and all twelve bits together make the 4095 of
    // kAllVehicleClasses.
    const std::unordered_map<std::string, std::int32_t> kVehicleClasses = Positions<std::int32_t>(
        std::array<std::string_view, 12>{"NORMAL", "POORFAMILY", "RICHFAMILY", "EXECUTIVE", "WORKER", "BIG", "TAXI",
                                         "MOPED", "MOTORBIKE", "LEISUREBOAT", "WORKERBOAT", "BICYCLE"});

    // Byte values 0 to 13, with OFF last at 13.
    const std::unordered_map<std::string, std::uint8_t> kRadioStations = Positions<std::uint8_t>(
        std::array<std::string_view, 14>{"EMERGENCY_AA", "CLASSIC_HIP_HOP", "COUNTRY", "CLASSIC_ROCK", "DISCO_FUNK",
                                         "HOUSE_CLASSICS", "MODERN_HIP_HOP", "MODERN_ROCK", "NEW_JACK_SWING",
                                         "REGGAE", "RARE_GROOVE", "TALK", "USER_TRACKS", "OFF"});

    // Six types, 0 to 5; only the first five have voice tables, so VoiceTable refuses SPC (5).
    const std::unordered_map<std::string, std::uint16_t> kVoiceTypes = Positions<std::uint16_t>(
        std::array<std::string_view, 6>{"GEN", "EMG", "PLAYER", "GANG", "GFD", "SPC"});

    const std::unordered_map<std::string, std::int32_t>* VoiceTable(std::uint16_t voiceType) noexcept
    {
        // Null for 5 and above, so callers must check before dereferencing.
        return voiceType < kSupportedVoiceTypes ? &kVoiceTables[voiceType] : nullptr;
    }
}
