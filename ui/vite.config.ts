import { readFileSync } from "node:fs";
import { defineConfig } from "vite";

// The program's version is written once, in the project() line of the native
// build; the page is built with the same text.
const nativeBuild = readFileSync(new URL("../CMakeLists.txt", import.meta.url), "utf8");
const projectVersion = /^project\(quorvel VERSION (\d+\.\d+\.\d+)[ )]/m.exec(nativeBuild)?.[1];
if (!projectVersion) throw new Error("No project version in ../CMakeLists.txt");

// The release platform the page reports is the one it is built on: the
// desktop program and its page are always built together, for one system.
const releasePlatforms: Record<string, string> = { linux: "linux", darwin: "macos", win32: "windows" };
const releasePlatform = releasePlatforms[process.platform];
if (!releasePlatform) throw new Error(`No release platform for ${process.platform}`);

// One script and one style sheet, packed into the desktop program by the
// native build.
export default defineConfig({
  base: "/",
  define: {
    __QUORVEL_VERSION__: JSON.stringify(projectVersion),
    __QUORVEL_RELEASE_PLATFORM__: JSON.stringify(releasePlatform),
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    modulePreload: false,
    rollupOptions: {
      output: {
        inlineDynamicImports: true,
        entryFileNames: "assets/index-[hash].js",
        assetFileNames: "assets/index-[hash][extname]",
      },
    },
  },
  test: {
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
    environment: "node",
    passWithNoTests: true,
  },
});
