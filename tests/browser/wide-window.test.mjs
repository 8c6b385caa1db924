// A window wider than the page's column: the column stays centred, and the
// views scroll under the mouse wheel over the side margins too, with the
// scroll bar at the window's edge. The wheel is the driver's own wheel input.
import assert from "node:assert/strict";
import { before, describe, it } from "node:test";
import { appFixture, clickText, screenshot, setWindowSize, storeRun, waitFor, waitForText } from "./harness.mjs";
import { clickContaining, openTab } from "./runDetailHelpers.mjs";

const fixture = appFixture({ open: true });

// Turns the wheel by `deltaY` pixels with the pointer at (x, y) of the
// window. This system's driver follows every turn of its wheel with the
// opposite turn when the actions are released (at the window's top left
// corner), so what a turn did is read from the scroll positions the page
// passed through (`trackScroll`), not from where it ends.
async function wheel(client, x, y, deltaY) {
  await client.performActions([
    { type: "wheel", id: "wheel", actions: [{ type: "scroll", x, y, deltaX: 0, deltaY, duration: 0, origin: "viewport" }] },
  ]);
  await client.releaseActions();
}

// Records the lowest and highest scroll position of `selector` from now on.
function trackScroll(client, selector) {
  return client.executeScript(
    `const node = document.querySelector(arguments[0]);
     window.__scrolled = { min: node.scrollTop, max: node.scrollTop };
     node.addEventListener("scroll", () => {
       window.__scrolled.min = Math.min(window.__scrolled.min, node.scrollTop);
       window.__scrolled.max = Math.max(window.__scrolled.max, node.scrollTop);
     });`,
    [selector],
  );
}

// Where the scroller matching `selector` lies, how far it is scrolled, and
// where the column's first item starts.
function layout(client, scroller, item) {
  return client.executeScript(
    `const [scroller, item] = arguments;
     const box = document.querySelector(scroller).getBoundingClientRect();
     return { left: box.left, right: box.right, top: box.top, bottom: box.bottom,
              scrollTop: document.querySelector(scroller).scrollTop,
              scrollable: document.querySelector(scroller).scrollHeight - document.querySelector(scroller).clientHeight,
              itemLeft: document.querySelector(item).getBoundingClientRect().left,
              windowWidth: window.innerWidth };`,
    [scroller, item],
  );
}

// The left edge of the column's content in a window `width` pixels wide.
function columnLeft(width) {
  return Math.max(24, (width - 1280) / 2 + 24);
}

// Turns the wheel over the left margin, then over the right margin beside
// the scroll bar; answers how far the first turn scrolled.
async function scrollsOverMargins(client, scroller) {
  const before = await layout(client, scroller, scroller);
  assert.ok(before.scrollable > 400, `${scroller} has ${before.scrollable} px to scroll`);
  const y = Math.round((before.top + before.bottom) / 2);
  await trackScroll(client, scroller);
  await wheel(client, 40, y, 300);
  const down = await waitFor(client, `window.__scrolled.max > ${before.scrollTop} && window.__scrolled.max`);

  await client.executeScript("document.querySelector(arguments[0]).scrollTop = 400;", [scroller]);
  await trackScroll(client, scroller);
  await wheel(client, before.windowWidth - 40, y, -200);
  await waitFor(client, "window.__scrolled.min < 400");
  return down;
}

describe("a 1600 by 1000 window", () => {
  before(async () => {
    const client = fixture.client;
    for (let i = 0; i < 24; i++) {
      await storeRun(client, { messages: [{ role: "user", content: `hello ${i}` }] }, { title: `Wide run ${i}` });
    }
    await setWindowSize(client, 1600, 1000);
  });

  it("centres the hub's column in a view that spans the window", async () => {
    const client = fixture.client;
    await client.refresh();
    await waitForText(client, "Recent Runs");
    const hub = await layout(client, ".view", ".hub-header");
    assert.equal(hub.windowWidth, 1600);
    assert.deepEqual([hub.left, hub.right], [0, 1600]);
    assert.equal(hub.itemLeft, columnLeft(1600));
  });

  it("scrolls a run under the wheel over either side margin", async () => {
    const client = fixture.client;
    await clickContaining(client, ".hub-way", "Sample Runs");
    await clickContaining(client, ".sample-entry", "Tool Timeout");
    await clickText(client, "Open in full analysis");
    await openTab(client, "Reasoning Graph");
    await waitForText(client, "Decision and evidence flow");
    const down = await scrollsOverMargins(client, ".view");
    const run = await layout(client, ".view", ".run-header");
    assert.deepEqual([run.left, run.right], [0, 1600]);
    assert.equal(run.itemLeft, columnLeft(1600));
    // As far as the wheel over the left margin took it.
    await client.executeScript("document.querySelector('.view').scrollTop = arguments[0];", [down]);
    await screenshot(client, "wide-run-detail-scrolled");
  });

  it("scrolls the runs list under the wheel over either side margin", async () => {
    const client = fixture.client;
    await clickText(client, "Back");
    await clickText(client, "Back");
    await clickContaining(client, ".hub-way", "Runs");
    await waitFor(client, "document.querySelectorAll('.run-card').length > 3");
    const down = await scrollsOverMargins(client, ".runs-list");
    const list = await layout(client, ".runs-list", ".run-card");
    assert.deepEqual([list.left, list.right], [0, 1600]);
    assert.equal(list.itemLeft, columnLeft(1600));
    const header = await layout(client, ".view", ".page-header");
    assert.equal(header.itemLeft, columnLeft(1600));
    await client.executeScript("document.querySelector('.runs-list').scrollTop = arguments[0];", [down]);
    await screenshot(client, "wide-runs-list-scrolled");
  });

  it("keeps the narrow window's layout at 800 by 600", async () => {
    const client = fixture.client;
    await setWindowSize(client, 800, 600);
    await waitFor(client, "window.innerWidth === 800");
    const list = await layout(client, ".runs-list", ".run-card");
    assert.deepEqual([list.left, list.right, list.itemLeft], [0, 800, columnLeft(800)]);
    await screenshot(client, "narrow-runs-list");
  });
});
