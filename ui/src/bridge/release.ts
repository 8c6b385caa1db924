// The release triple the page sends to every command that reports to the
// backend. The platform is the one the page was built for.
declare const __QUORVEL_RELEASE_PLATFORM__: string;

export const releaseVersion = "0.2.1";
export const releasePlatform: string = __QUORVEL_RELEASE_PLATFORM__;
export const releaseChannel = "stable";
