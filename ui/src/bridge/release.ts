// The release triple the page sends to every command that reports to the
// backend: the program's version and the platform the page was built for.
export const releaseVersion: string = __QUORVEL_VERSION__;
export const releasePlatform: string = __QUORVEL_RELEASE_PLATFORM__;
export const releaseChannel = "stable";
