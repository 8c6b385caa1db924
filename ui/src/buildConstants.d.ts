// Values the build writes into the page (vite.config.ts).
declare const __QUORVEL_VERSION__: string;
declare const __QUORVEL_RELEASE_PLATFORM__: string;
