#include "core/i18n/LanguageKeys.h"

namespace i18n {

const std::vector<std::string>& LanguageKeys() {
    static const std::vector<std::string> keys = {
        // Menu titles and menu items, menu by menu.
        "M1", "M11", "M12", "M13", "M14", "M15", "M16", "M2", "M21", "M22", "M23", "M24", "M25",
        "M26", "M27", "M28", "M29", "M210", "M3", "M31", "M32", "M33", "M34", "M35", "M36", "M37",
        "M38", "M39", "M310", "M311", "M312", "M313", "M314", "M315", "M316", "M317", "M318", "M4",
        "M41", "M42", "M43", "M44", "M45", "M46", "M47", "M5", "M51", "M52", "M53", "M54", "M55", "M56", "M57", "M58", "M6",
        "M61", "M62", "M63", "M64", "M65", "M66", "M67", "M68", "M69", "M610", "M611", "M612",
        "M613", "M614", "M615", "M616", "M617", "M618", "M619", "M620", "M621", "M622", "M623",
        "M624", "M625", "M626", "M640", "M7", "M71",
        // Key names of the shortcut texts after the menu captions.
        "Ctrl", "Alt", "UP", "DOWN", "LEFT", "RIGHT", "PAGEUP", "PAGEDOWN", "SPACE", "DEL", "INS",
        // Dialog buttons.
        "B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8",
        // Window titles, labels and prompts.
        "R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9", "R10", "R11", "R12", "R13", "R14",
        "R15", "R16", "R17", "R18", "R19", "R20", "R21", "R22", "R23", "R24", "R25", "R26", "R27",
        "R28", "R29", "R30", "R31", "R32", "R33",
        // Captions of the MP3 information panel.
        "I1", "I2", "I3", "I4", "I5",
        // Messages and the lines of composed messages.
        "D11", "D21", "D22", "D23", "D24", "D31", "D32", "D33", "D41", "D42", "D43", "D44", "D45",
        "D46", "D47", "D48", "D49", "D410", "D411", "D412", "D51", "D61", "D71", "D81", "D91",
        "D92", "D93", "D94", "D95", "D96", "D97", "D98", "D99", "D901", "D902", "D903", "D101",
        "D111", "D121", "D131", "D141", "D151", "D161", "D171", "D181", "D191", "D201",
        // The messages of the layers below the window: folders, projects and their records,
        // pictures, colour schemes, the scanner, tag writes, file steps and the output's
        // failures, and the file types of the dialogs.
        "E101", "E102", "E103", "E104", "E110", "E111", "E112", "E113", "E114", "E115", "E116",
        "E117", "E118", "E201", "E202", "E203", "E204", "E205", "E206", "E207", "E208", "E209",
        "E210", "E211", "E212", "E213", "E214", "E220", "E221", "E222", "E223", "E224", "E225",
        "E226", "E227", "E228", "E229", "E230", "E231", "E301", "E302", "E303", "E304", "E305",
        "E306", "E307", "E308", "E309", "E310", "E311", "E312", "E313", "E314", "E315", "E401",
        "E402", "E403", "E501", "E502", "E503", "E504", "E505", "E506", "E507", "E508", "E509",
        "E510", "E511", "E512", "E513", "E514", "E515", "E516", "E517", "E518", "E519", "E520",
        "E521", "E601", "E602", "E603", "E604", "E605", "E606", "E607", "E608", "E609", "E610",
        "E611", "E612", "E613", "E701", "E702", "E703", "E704", "E705", "E706", "E707", "E801",
        "E802", "E901", "E902", "E2151", "E2152", "E2201", "E2202", "E2251", "E2252", "E2253",
        "E2301", "E2302", "E2303", "E2304", "E2305", "E2306", "E2307", "E2308", "E2351", "E2352",
        "E2353", "E2401", "E2402", "E2403", "E2404", "E2405", "E2406", "E2407", "E2409",
        "E2410", "E2411", "E2412", "E2501", "E2502", "E2503", "E2504", "E2505",
        "E2601", "E2602", "E2603", "E2604", "E2605", "E2606", "E2607", "E2608", "E2609", "E2611",
        "E2612", "E2613", "E2614", "E2615", "E2617", "E2621", "E2622", "E2623", "E2624",
        "E2631", "E2632", "E2633", "E2634", "E2635", "E2636", "E2637", "E2641", "E2642", "E2643",
        "E2644", "E2651", "E2691", "E2692", "E2701", "E2702", "E2703", "E2704", "E2705",
        // Titles of other formats than MP3: their facts, what a load leaves out, and links.
        "E2711", "E2712", "E2713", "E2714", "E2715", "E2716", "E2717", "E2718", "E2719", "E2720",
        "E2721", "E2722",
        "E2731", "E2732", "E2733", "E2734", "E2735", "E2736", "E2737", "E2738", "E2739",
        "E2741", "E2742", "E2743", "E2744",
        "E2751", "E2752", "E2753", "E2754",
        // The videos' picture sizes and audio, as the output's question names them.
        "E2761", "E2762", "E2763", "E2764", "E2765",
        // The output's playlists.
        "E2801",
        // The folder chooser's offer to make a typed folder that is not there.
        "E2851",
        // A project save's note of the texts it holds shortened.
        "E2871", "E2872", "E2873", "E2874", "E2875", "E2876", "E2877",
        // Output onto a USB stick.
        "E2821", "E2822", "E2823", "E2824",
        // The translator's name in the about box, and the locale of Qt's own texts.
        "TransName", "QtLocale"};
    return keys;
}

} // namespace i18n
