// Extras outside the game window: desktop wallpapers chosen by the screen's
// shape, and bonus files copied into the player's Documents, Music and
// Pictures folders. Scripts call them (global functions "SetSystemWallpaper",
// "SetSystemScreenSaver", "SaveResourceIntoMyDocumetsFolder",
// "SaveResourceIntoMyMusicFolder", "SaveResourceIntoMyPicturesFolder").
//
// The files they name are relative to the game's folder (the working folder,
// where "data" lies). A wallpaper is handed to the desktop's own tool
// (gsettings on GNOME-like desktops, Cinnamon and MATE, plasma-apply-wallpaperimage
// on KDE Plasma, xfconf-query on Xfce, pcmanfm-qt/pcmanfm on LXQt/LXDE); on
// other desktops, or when the tool is missing or fails, the log says so and
// where the picture is. Every tool is started with its arguments as a list,
// never through a shell. Main thread only.
#pragma once

#include <functional>
#include <string>

namespace Orrery {

// The screen's shape: 4:3 at width 1024, narrower 4:3, wider 4:3, or any other.
enum class EScreenShape { Standard1024, Narrow43, Wide43, Other };
EScreenShape ClassifyScreen(int width, int height);
// "-1024x768.bmp", "-800x600.bmp", "-1280x960.bmp" or "-1280x800.bmp".
const char* WallpaperSuffix(EScreenShape shape);

// The folder of the program file, ending with '/'.
std::string GetModuleFolder();
// The game's folder (the working folder), ending with '/'.
std::string GetGameFolder();
// Where a converted wallpaper is written: the user's Documents folder when a
// file can be written there, else the save folder. Ends with '/'.
std::string GetWallpaperFolder();

// The forms of "SetSystemWallpaper". The one- and four-argument forms set a
// BMP that lies in the game's folder; the two-argument form converts a picture
// of any readable format into a BMP in the wallpaper folder and sets that
// (false when neither picture exists, the chosen one does not load, or the BMP
// cannot be written).
void SetSystemWallpaper(const std::string& prefix);
void SetSystemWallpaper(const std::string& p1024, const std::string& pNarrow, const std::string& pWide43,
                        const std::string& pOther);
bool SetSystemWallpaper(const std::string& p43, const std::string& pOther);

// Screen savers cannot be installed on this system: logs that and does nothing.
void SetSystemScreenSaver(const std::string& name);

// Copies a file of the game's folder into the user's folder under the given
// name, replacing a file of that name. Names with a separator, "." or "..",
// or empty ones are refused with a log line. False when nothing was copied.
enum class EBonusFolder { Documents, Music, Pictures };
bool SaveResourceIntoUserFolder(EBonusFolder folder, const std::string& source, const std::string& destination);

// Hands a picture file to the desktop as its wallpaper; false (with a log line)
// when there is no tool for this desktop or it failed.
bool ApplyDesktopWallpaper(const std::string& file);

// The screen size the wallpaper is chosen by; tests install their own (an empty
// function restores the desktop's).
void SetScreenSizeSource(std::function<bool(int& width, int& height)> source);

}  // namespace Orrery
